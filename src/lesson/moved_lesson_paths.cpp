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

bool is_plain_file(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The copy in this folder of the file a path from elsewhere names: the part after a
// lesson folder's name, tried from the outermost such folder inwards, since a file of
// the lesson may lie in a sub-folder of that name too.
std::optional<std::string> copy_here(std::string url, const std::string& user_directory) {
    for (char& c : url)
        if (c == '\\') c = '/';
    for (std::size_t at = url.find(lesson_folder_part); at != std::string::npos;
         at = url.find(lesson_folder_part, at + 1)) {
        const auto relative =
            archive::contained_entry_path(std::string_view(url).substr(at + lesson_folder_part.size()));
        if (!relative) continue;
        std::string path = user_directory + "/" + *relative;
        if (is_plain_file(path)) return path;
    }
    return std::nullopt;
}

}  // namespace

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
            const models::Value type = item.get("type");
            if (!type.is_text() || type.as_text() == "resource" || type.as_text() == "folder") continue;
            const models::Value url = item.get("url");
            if (!url.is_text() || url.as_text().find(user_directory) != std::string_view::npos) continue;
            if (auto path = copy_here(std::string(url.as_text()), user_directory)) {
                item.set("url", models::Value(*path));
                ++changed;
            }
        }
    }
    return changed;
}

}  // namespace kestrova::lesson
