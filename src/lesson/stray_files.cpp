#include "lesson/stray_files.hpp"

#include <spdlog/spdlog.h>

#include <filesystem>
#include <unordered_map>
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

}  // namespace

bool delete_stray_files(models::List& lesson_nodes, const std::string& user_directory) {
    auto files = candidate_files(user_directory);
    mark_referred(lesson_nodes, user_directory, files);
    for (const auto& [path, referred] : files) {
        if (referred || ends_with_m(path) || is_set_aside_tree_file(path)) continue;
        std::error_code ec;
        if (!fs::remove(path, ec) && ec) {
            spdlog::error("Ошибка удаления: {}", path);
            spdlog::error("{}", ec.message());
            return false;
        }
    }
    return true;
}

}  // namespace kestrova::lesson
