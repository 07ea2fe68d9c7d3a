/*
 * Walks the lesson forest and rewrites the "url" of items whose file has a copy at the same
 * relative place in this lesson folder. Each url is cut at every lesson folder name in it, and the
 * first cut that names an existing file here wins. An item without such a copy keeps the url it
 * had.
 */
#include "lesson/moved_lesson_paths.hpp"

#include "archive/entry_name.hpp"

#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace kestrova::lesson {

namespace {

// The name every lesson folder has, whatever lies before it.
constexpr std::string_view lesson_folder_part = "/my_lesson/";

// lstat does not follow links, so a symbolic link in the copy's place is not accepted, and neither
// is a folder.
bool is_plain_file(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The copy in this folder of the file a path from elsewhere names.
std::optional<std::string> copy_here(std::string_view url, const std::string& user_directory) {
    for (const std::string& relative : lesson_relative_paths(url)) {
        std::string path = user_directory + "/" + relative;
        if (is_plain_file(path)) return path;
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::string> lesson_relative_paths(std::string_view url) {
    std::string path(url);
    for (char& c : path)
        if (c == '\\') c = '/';
    std::vector<std::string> relatives;
    // The search goes on one character after each match, so names sharing a slash are both found:
    // "/my_lesson/my_lesson/a.png" yields "my_lesson/a.png", then "a.png".
    for (std::size_t at = path.find(lesson_folder_part); at != std::string::npos;
         at = path.find(lesson_folder_part, at + 1)) {
        if (auto relative = archive::contained_entry_path(std::string_view(path).substr(at + lesson_folder_part.size())))
            relatives.push_back(std::move(*relative));
    }
    return relatives;
}

bool may_own_a_file(const models::Mapping& item) {
    const models::Value type = item.get("type");
    return type.is_text() && type.as_text() != "resource" && type.as_text() != "folder" && item.get("url").is_text();
}

std::size_t rebase_moved_item_paths(models::List& lesson_nodes, const std::string& user_directory) {
    std::size_t changed = 0;
    std::vector<models::List*> pending{&lesson_nodes};
    while (!pending.empty()) {
        models::List& list = *pending.back();
        pending.pop_back();
        for (models::Value& node : list) {
            if (!node.is_mapping()) continue;
            models::Mapping& item = node.mapping();
            if (models::Value* children = item.find("children"); children && children->is_list()) {
                pending.push_back(&children->list());
            }
            // The children are queued by now, so the items below a folder are still looked at when
            // the folder itself is passed over here.
            if (!may_own_a_file(item)) continue;
            const models::Value url = item.get("url");
            // A rewritten url holds this folder's path, so a second run leaves it alone and does
            // not count it again.
            if (url.as_text().find(user_directory) != std::string_view::npos) continue;
            if (auto path = copy_here(url.as_text(), user_directory)) {
                item.set("url", models::Value(*path));
                ++changed;
            }
        }
    }
    return changed;
}

}  // namespace kestrova::lesson
