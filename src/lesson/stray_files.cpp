#include "lesson/stray_files.hpp"

#include "lesson/drawing_store.hpp"
#include "lesson/lesson_folder_use.hpp"
#include "lesson/moved_lesson_paths.hpp"
#include "models/json_text.hpp"
#include "models/object_stream.hpp"

#include <spdlog/spdlog.h>

#include <filesystem>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kestrova::lesson {

namespace fs = std::filesystem;

namespace {

// Every regular file below the folder whose name holds a dot, by the path an item
// would name it with, and whether an item does.
std::unordered_map<std::string, bool> candidate_files(const std::string& user_directory) {
    std::unordered_map<std::string, bool> files;
    std::error_code ec;
    fs::recursive_directory_iterator it(user_directory, ec);
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code status_ec;
        if (!it->is_regular_file(status_ec) || it->is_symlink(status_ec)) continue;
        if (it->path().filename().string().find('.') == std::string::npos) continue;
        files.emplace(user_directory + "/" + it->path().lexically_relative(user_directory).generic_string(), false);
    }
    return files;
}

// Each item is looked at once, the one after a removed item too. Items naming a file
// of the folder are not walked into.
void mark_referred(models::List& nodes, const std::string& user_directory,
                   std::unordered_map<std::string, bool>& files) {
    std::vector<models::List*> pending{&nodes};
    while (!pending.empty()) {
        models::List& list = *pending.back();
        pending.pop_back();
        std::size_t kept = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            bool keep = true;
            if (list[i].is_mapping()) {
                models::Mapping& item = list[i].mapping();
                const models::Value url = item.get("url");
                if (url.is_text() && !url.as_text().empty() &&
                    url.as_text().find(user_directory) != std::string_view::npos) {
                    const auto file = files.find(std::string(url.as_text()));
                    if (file != files.end()) file->second = true;
                    else keep = false;
                } else if (models::Value* children = item.find("children"); children && children->is_list()) {
                    pending.push_back(&children->list());
                }
            }
            if (keep) {
                if (kept != i) list[kept] = std::move(list[i]);
                ++kept;
            }
        }
        list.resize(kept);
    }
}

bool ends_with_m(const std::string& path) { return path.size() >= 2 && path.compare(path.size() - 2, 2, ".m") == 0; }

// A tree file that did not load is kept beside it as "{name}.m.damaged-{time}": it is
// the user's only copy of that lesson or list.
bool is_set_aside_tree_file(const std::string& path) {
    return fs::path(path).filename().string().find(".m.damaged-") != std::string::npos;
}

// Hidden files are the program's own work in progress (uploads being received); no
// item the program makes names one.
bool is_hidden(const std::string& path) { return fs::path(path).filename().string().starts_with('.'); }

// Every text of a "url" key anywhere in the value, and the drawing of every "id".
void collect_urls(const models::Value& value, std::vector<std::string>& urls,
                  std::unordered_set<std::string>& drawings) {
    std::vector<const models::Value*> pending{&value};
    while (!pending.empty()) {
        const models::Value& next = *pending.back();
        pending.pop_back();
        if (next.is_list()) {
            for (const models::Value& element : next.list()) pending.push_back(&element);
        } else if (next.is_mapping()) {
            for (const auto& [key, element] : next.mapping()) {
                if (key == "url" && element.is_text()) urls.emplace_back(element.as_text());
                else if (key == "id" && element.is_text()) {
                    if (auto drawing = item_drawing_name(element.as_text())) drawings.insert(std::move(*drawing));
                } else {
                    pending.push_back(&element);
                }
            }
        }
    }
}

// The files, relative to the folder, that the lesson files set aside as damaged may
// name: the user may still mend one by hand and needs its files then. None when one
// of them cannot be read at all, since it may then name any file.
std::optional<std::unordered_set<std::string>> named_by_set_aside_lessons(const std::string& user_directory) {
    std::unordered_set<std::string> named;
    std::error_code ec;
    for (fs::directory_iterator it(user_directory, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->path().filename().string().starts_with("my_lesson.m.damaged-")) continue;
        const auto stream = models::read_stream_file(it->path().string());
        const auto document = stream && stream->is_text() ? models::parse_json(stream->as_text())
                                                           : models::Expected<models::Value>(models::Failure{""});
        if (!document) {
            spdlog::warn("Отложенный файл урока {} не читается: лишние файлы урока не удаляются", it->path().string());
            return std::nullopt;
        }
        std::vector<std::string> urls;
        collect_urls(*document, urls, named);
        for (const std::string& url : urls)
            for (std::string& relative : lesson_relative_paths(url)) named.insert(std::move(relative));
    }
    return named;
}

// drawings: the names of the drawings of the items left in the lesson.
bool delete_unreferred(const std::unordered_map<std::string, bool>& files, const std::string& user_directory,
                       const std::unordered_set<std::string>& drawings) {
    const auto set_aside_names = named_by_set_aside_lessons(user_directory);
    if (!set_aside_names) return true;
    for (const auto& [path, referred] : files) {
        if (referred || ends_with_m(path) || is_set_aside_tree_file(path) || is_hidden(path)) continue;
        const std::string relative = path.substr(user_directory.size() + 1);
        if (set_aside_names->contains(relative)) continue;
        if (drawings.contains(relative) || is_set_aside_item_drawing(relative)) continue;
        std::error_code ec;
        if (!fs::remove(path, ec) && ec) {
            spdlog::error("Ошибка удаления: {}", path);
            spdlog::error("{}", ec.message());
            return false;
        }
    }
    return true;
}

}  // namespace

bool delete_stray_files(models::List& lesson_nodes, const std::string& user_directory) {
    bool deleted = true;
    const bool quiet = when_folder_is_quiet(user_directory, [&] {
        auto files = candidate_files(user_directory);
        mark_referred(lesson_nodes, user_directory, files);
        deleted = delete_unreferred(files, user_directory, item_drawing_names(lesson_nodes));
    });
    if (!quiet) spdlog::info("Идёт распаковка урока: лишние файлы урока не удаляются");
    return deleted;
}

}  // namespace kestrova::lesson
