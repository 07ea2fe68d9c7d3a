// Builds a lesson archive from the input (entry names, encodings, kinds and contents
// as it says) and loads it as the lesson's load dialog does: the received file is
// unpacked into a lesson folder that already holds a lesson, then the lesson and
// bookmark files are read (a damaged one set aside) and the folder cleaned up as at
// a page build. Nothing
// outside the lesson folder may change, no link may appear, and a refused archive
// leaves the lesson folder as it was.
#include "archive/entry_name.hpp"
#include "fuzz_folder.hpp"
#include "lesson/archive_jobs.hpp"
#include "lesson/lesson_reload.hpp"
#include "lesson/moved_lesson_paths.hpp"
#include "lesson/resource_address.hpp"
#include "models/damaged_file.hpp"
#include "models/object_stream.hpp"
#include "models/whole_file.hpp"

#include <spdlog/spdlog.h>
#include <zip.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace kestrova;

struct Entry {
    std::uint8_t flags = 0;
    std::string name;
    std::string content;
};

// Flags of an entry: its kind, how its name is marked, what its content is.
constexpr std::uint8_t kind_mask = 0x03;  // 0 file, 1 folder, 2 link, 3 device
constexpr std::uint8_t name_unmarked = 0x04;  // no UTF-8 mark: read as the archiver's code page
constexpr std::uint8_t content_is_tree = 0x08;  // content is JSON, stored as a tree file holds it
constexpr std::uint8_t stored = 0x10;            // not deflated

class Input {
public:
    explicit Input(std::string_view bytes) : bytes_(bytes) {}
    [[nodiscard]] bool empty() const { return bytes_.empty(); }
    std::uint8_t byte() {
        if (bytes_.empty()) return 0;
        const auto b = static_cast<std::uint8_t>(bytes_.front());
        bytes_.remove_prefix(1);
        return b;
    }
    std::string text(std::size_t length) {
        const std::string_view taken = bytes_.substr(0, length);
        bytes_.remove_prefix(taken.size());
        return std::string(taken);
    }

private:
    std::string_view bytes_;
};

std::vector<Entry> entries_of(Input& input) {
    std::vector<Entry> entries;
    while (!input.empty() && entries.size() < 16) {
        Entry entry;
        entry.flags = input.byte();
        entry.name = input.text(input.byte());
        const std::size_t length = input.byte() | (std::size_t{input.byte()} << 8);
        entry.content = input.text(length);
        if (entry.flags & content_is_tree) {
            auto stream = models::encode(models::Value(entry.content));
            if (stream) entry.content = std::move(*stream);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// The entries that went into the archive, as libzip took them; none when it failed.
std::optional<std::vector<Entry>> write_archive(const fs::path& path, const std::vector<Entry>& entries) {
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (zip == nullptr) return std::nullopt;
    std::vector<Entry> added;
    for (const Entry& entry : entries) {
        zip_source_t* source = zip_source_buffer(zip, entry.content.data(), entry.content.size(), 0);
        if (source == nullptr) continue;
        const zip_flags_t encoding = (entry.flags & name_unmarked) ? ZIP_FL_ENC_CP437 : ZIP_FL_ENC_UTF_8;
        const zip_int64_t index = zip_file_add(zip, entry.name.c_str(), source, encoding);
        if (index < 0) {
            zip_source_free(source);
            continue;
        }
        added.push_back({entry.flags, std::string(entry.name.c_str()), entry.content});
        zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), (entry.flags & stored) ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
        const int kind = entry.flags & kind_mask;
        if (kind != 0) {
            const mode_t mode = kind == 1 ? S_IFDIR | 0755 : kind == 2 ? S_IFLNK | 0777 : S_IFCHR | 0644;
            zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(mode) << 16);
        }
    }
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        return std::nullopt;
    }
    return added;
}

// Where the plain files of the archive may be once it is unpacked, read in the
// encoding their mark says: the last entry of a name decides. Only those the lesson
// file's items name come in, so the archive's files are what may appear, not what must.
std::map<std::string, std::string> foreseen_files(const std::vector<Entry>& added) {
    std::map<std::string, std::string> files;
    for (const Entry& entry : added) {
        if ((entry.flags & kind_mask) != 0) continue;
        const std::string name = archive::entry_name_text(entry.name, (entry.flags & name_unmarked) == 0);
        if (name.ends_with('/') || name.ends_with('\\')) continue;
        if (auto path = archive::contained_entry_path(name)) files[*path] = entry.content;
    }
    return files;
}

// Every file below folder with its content; links and other objects are reported.
std::map<std::string, std::string> contents_below(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        const auto status = it->symlink_status();
        if (fs::is_symlink(status)) std::abort();  // a link came out of the archive
        if (fs::is_directory(status)) continue;
        if (!fs::is_regular_file(status)) std::abort();
        auto bytes = models::read_whole_file(it->path().string());
        files[it->path().lexically_relative(folder).string()] = bytes ? *bytes : std::string("(не прочитан)");
    }
    return files;
}

void put(const fs::path& path, const std::string& content) {
    if (!models::write_whole_file(path.string(), content)) std::abort();
}

// As the page build reads a user's tree file: one that does not load is set aside.
lesson::LessonFileLoad load_tree(models::BaseData& document, const std::string& path) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return lesson::LessonFileLoad::absent;
    if (document.load(path)) return lesson::LessonFileLoad::loaded;
    (void)models::set_aside_damaged_file(path);
    return lesson::LessonFileLoad::unreadable;
}

bool has_set_aside_lesson(const std::string& user_directory) {
    for (const auto& entry : fs::directory_iterator(user_directory))
        if (entry.path().filename().string().starts_with("my_lesson.m.damaged-")) return true;
    return false;
}

const char* const earlier_lesson =
    R"({"cur_id":null,"name_cur":null,"name_par":null,"data":[{"id":"rootlesson","label":"Мой урок","url":null,)"
    R"("type":"folder","parent":null,"icon":"album","children":[]}],"url":null})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (spdlog::set_level(spdlog::level::off), true);
    (void)quiet;
    Input input(std::string_view(reinterpret_cast<const char*>(data), size));
    // As the upload route hands it over: it takes no name with control characters.
    std::string upload_name = input.text(input.byte() % 64);
    std::erase_if(upload_name, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7F'; });
    const std::vector<Entry> entries = entries_of(input);

    const fs::path root = fuzz::fresh_folder("lesson_archive");
    const lesson::LessonFolders folders{(root / "kestrova" / "product").string(),
                                        (root / "kestrova" / "product" / "my_lesson").string()};
    fs::create_directories(folders.user_directory);
    put(folders.lesson_file(), *models::encode(models::Value(std::string(earlier_lesson))));
    put(folders.user_directory + "/note.t", "заметка");
    put(root / "outside.png", "чужой файл");
    put(fs::path(folders.program_directory) / "beside.png", "файл рядом");
    const auto outside_before = contents_below(root / "kestrova");
    const auto lesson_before = contents_below(folders.user_directory);
    // Where the load dialog's upload box puts what it receives.
    fs::create_directories(folders.scratch_folder());
    const fs::path received = fs::path(folders.scratch_folder()) / ".upload-XXXXXX";
    const auto added = write_archive(received, entries);
    if (!added) return 0;

    bool unpacked = false;
    {
        std::jthread job = lesson::start_lesson_unpacking(
            folders, upload_name, received, [](std::function<void()> work) { work(); },
            {.progress = nullptr, .done = [&](bool ok) { unpacked = ok; }});
    }
    if (!unpacked && contents_below(folders.user_directory) != lesson_before) std::abort();
    if (unpacked) {
        // Every file that came in or changed is one of the archive's, whole.
        const auto foreseen = foreseen_files(*added);
        for (const auto& [path, content] : contents_below(folders.user_directory)) {
            if (const auto before = lesson_before.find(path); before != lesson_before.end() && before->second == content)
                continue;
            const auto expected = foreseen.find(path);
            if (expected == foreseen.end() || expected->second != content) std::abort();
        }
        // What a page build does next: both files read, a damaged one set aside, then the
        // clean-up.
        models::BaseData lessons, bookmarks;
        const lesson::LessonFileLoad loaded = load_tree(lessons, folders.lesson_file());
        if (loaded == lesson::LessonFileLoad::loaded) {
            lesson::rebase_moved_item_paths(*lessons.data, folders.user_directory);
            (void)lesson::report_refused_resource_items(*lessons.data);
        }
        (void)load_tree(bookmarks, folders.user_directory + "/my_bookmarks.m");
        lesson::clean_up_after_reload(loaded, *lessons.data, folders);
        // The lesson file, or the damaged one set aside, is never cleaned up.
        if (!fs::exists(folders.lesson_file()) && !has_set_aside_lesson(folders.user_directory)) std::abort();
    }
    // Outside the lesson folder, everything is as it was, and the scratch folder is gone.
    auto outside_after = contents_below(root / "kestrova");
    std::erase_if(outside_after, [](const auto& file) { return file.first.starts_with("product/my_lesson/"); });
    auto outside_expected = outside_before;
    std::erase_if(outside_expected, [](const auto& file) { return file.first.starts_with("product/my_lesson/"); });
    if (outside_after != outside_expected) std::abort();
    if (fs::exists(folders.scratch_folder())) std::abort();
    const auto outside = models::read_whole_file((root / "outside.png").string());
    if (!outside || *outside != "чужой файл") std::abort();
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.path().filename() != "kestrova" && entry.path().filename() != "outside.png") std::abort();
    return 0;
}
