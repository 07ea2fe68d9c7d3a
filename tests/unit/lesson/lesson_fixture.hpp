/*
 * Sets up the two sides of a lesson, files on disk and items in memory, and reads both back in a
 * form that is easy to compare. LessonFolder creates the user folder when it is built; its path()
 * turns a relative name into a full one that can serve both put_file and the url of an item. item
 * and folder build nodes with a null parent, so parents have to be filled in separately.
 * Afterwards files_below lists what is on disk and ids_of what is in the tree.
 */
#pragma once
// A lesson folder on disk and lesson items to put in trees, for the lesson's tests.
#include "lesson/lesson_folders.hpp"
#include "models/value.hpp"
#include "temp_dir.hpp"

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace kestrova::test {

// Creates the folders above the file first and replaces a file already there. Binary mode keeps
// the content byte for byte.
inline void put_file(const std::filesystem::path& path, const std::string& content = "x") {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// Every regular file below a folder, by relative path.
inline std::set<std::string> files_below(const std::filesystem::path& folder) {
    std::set<std::string> out;
    // The folder must exist, or the iterator throws. Names come out with forward slashes on every
    // platform, so tests can write "a/b.png".
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file()) out.insert(e.path().lexically_relative(folder).generic_string());
    return out;
}

inline models::Value item(const std::string& id, const std::string& type, models::Value url) {
    return models::Value(models::Mapping{
        {"id", id}, {"label", id}, {"url", std::move(url)}, {"type", type}, {"parent", nullptr}, {"icon", "notes"}});
}

inline models::Value folder(const std::string& id, models::List children) {
    return models::Value(models::Mapping{{"id", id},
                                         {"label", id},
                                         {"url", nullptr},
                                         {"type", "folder"},
                                         {"parent", nullptr},
                                         {"icon", "folder"},
                                         {"children", std::move(children)}});
}

// The ids of every node of a forest, depth first.
inline std::vector<std::string> ids_of(const models::List& nodes) {
    std::vector<std::string> out;
    for (const auto& node : nodes) {
        // Nodes that are not mappings are skipped, so a damaged tree can be listed too.
        if (!node.is_mapping()) continue;
        out.emplace_back(node.mapping().get("id").as_text());
        if (const auto* children = node.mapping().find("children"); children && children->is_list()) {
            // A node's id is added before those of its children, and siblings keep their order: a,
            // F[x], b gives a, F, x, b.
            for (auto& id : ids_of(children->list())) out.push_back(std::move(id));
        }
    }
    return out;
}

struct LessonFolder {
    TempDir temp;
    // Built from temp, which must therefore be declared before it.
    lesson::LessonFolders folders{(temp.path() / "Product").string(), (temp.path() / "Product" / "my_lesson").string()};

    LessonFolder() { std::filesystem::create_directories(folders.user_directory); }
    [[nodiscard]] std::string path(const std::string& relative) const {
        return folders.user_directory + "/" + relative;
    }
};

}  // namespace kestrova::test
