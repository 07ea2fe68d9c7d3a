#include "lesson/lesson_archive_choice.hpp"

#include "lesson/drawing_store.hpp"
#include "lesson/moved_lesson_paths.hpp"
#include "models/object_stream.hpp"
#include "models/tree_document.hpp"

#include <algorithm>
#include <optional>

namespace kestrova::lesson {

namespace {

using archive::ArchiveError;
using archive::ArchiveResult;

constexpr const char* lesson_file_name = "my_lesson.m";
constexpr const char* bookmarks_file_name = "my_bookmarks.m";
// As large as a tree file the program reads at all.
constexpr std::uint64_t max_tree_file_bytes = std::uint64_t{512} << 20;

// The tree document of the archive's tree file, checked before anything comes in;
// none when the archive holds no such file.
ArchiveResult read_tree_file(const archive::ArchiveContents& contents, const archive::ExtractLimits& limits,
                             const char* name, std::optional<models::Value>& document) {
    const archive::ArchiveEntry* entry = contents.find(name);
    if (entry == nullptr) return {};
    std::string bytes;
    const std::uint64_t most = std::min(max_tree_file_bytes, limits.allowed_total(contents.archive_bytes()));
    if (auto read = contents.read(*entry, most, bytes); !read) return read;
    auto stream = models::decode(std::move(bytes));
    auto tree = stream ? models::tree_document_in(*stream) : models::Expected<models::Value>(models::Failure{stream.reason()});
    if (!tree) return {ArchiveError::damaged_entry, std::string(name) + " в архиве не читается: " + tree.reason()};
    document = std::move(*tree);
    return {};
}

// The entries the items' files are in, each item's file found or the archive refused.
ArchiveResult choose_item_files(const archive::ArchiveContents& contents, const models::Value& document,
                                std::unordered_set<std::string>& chosen) {
    ArchiveResult outcome;
    models::walk_tree(document.mapping().get("data").list(), [&](const models::Mapping& item) {
        if (!may_own_a_file(item)) return models::Walk::into;
        const std::string_view url = item.get("url").as_text();
        const std::vector<std::string> relatives = lesson_relative_paths(url);
        if (relatives.empty()) return models::Walk::into;  // no file of a lesson folder
        const auto held = std::find_if(relatives.begin(), relatives.end(),
                                       [&](const std::string& relative) { return contents.find(relative); });
        if (held == relatives.end()) {
            outcome = {ArchiveError::damaged_entry, "в архиве нет файла " + std::string(url) + ", названного в уроке"};
            return models::Walk::stop;
        }
        chosen.insert(*held);
        return models::Walk::into;
    });
    return outcome;
}

}  // namespace

ArchiveResult choose_lesson_entries(const archive::ArchiveContents& contents, const archive::ExtractLimits& limits,
                                    std::unordered_set<std::string>& chosen) {
    std::optional<models::Value> lesson;
    std::optional<models::Value> bookmarks;
    if (auto read = read_tree_file(contents, limits, lesson_file_name, lesson); !read) return read;
    if (auto read = read_tree_file(contents, limits, bookmarks_file_name, bookmarks); !read) return read;
    if (lesson) {
        chosen.insert(lesson_file_name);
        if (auto files = choose_item_files(contents, *lesson, chosen); !files) return files;
        // The items' kept drawings, where the archive has them: an archive without
        // any (made before drawings were kept) is a lesson all the same.
        for (const std::string& drawing : item_drawing_names(lesson->mapping().get("data").list()))
            if (contents.find(drawing)) chosen.insert(drawing);
    }
    if (bookmarks) chosen.insert(bookmarks_file_name);
    return {};
}

}  // namespace kestrova::lesson
