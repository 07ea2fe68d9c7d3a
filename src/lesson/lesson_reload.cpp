/*
 * Loads the lesson file into the tree, adjusts its paths, and then lets the result decide whether
 * stray files may be deleted from the lesson folder. The bookmarks are loaded between these two
 * steps and have no say in the clean-up.
 */
#include "lesson/lesson_reload.hpp"

#include "lesson/moved_lesson_paths.hpp"
#include "lesson/resource_address.hpp"
#include "lesson/stray_files.hpp"

#include <spdlog/spdlog.h>

#include <filesystem>

namespace kestrova::lesson {

namespace {

bool exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// An error while asking counts as no file, since the error_code overload returns false instead of
// throwing.
bool is_file(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

LessonFileLoad reload_lesson_file(models::BaseData& lessons, const LessonFolders& folders) {
    const std::string path = folders.lesson_file();
    if (!exists(path)) return LessonFileLoad::absent;
    // A folder or other object in the file's place counts as a file that cannot be read.
    if (!is_file(path) || !lessons.load(path)) return LessonFileLoad::unreadable;
    rebase_moved_item_paths(*lessons.data, folders.user_directory);
    report_refused_resource_items(*lessons.data);
    return LessonFileLoad::loaded;
}

void reload_user_files(models::BaseData& lessons, models::BaseData& bookmarks, const LessonFolders& folders,
                       const std::string& bookmarks_file) {
    const LessonFileLoad lesson = reload_lesson_file(lessons, folders);
    // With no such file the bookmarks in memory stay as they were.
    if (is_file(bookmarks_file)) bookmarks.load(bookmarks_file);
    clean_up_after_reload(lesson, *lessons.data, folders);
}

void clean_up_after_reload(LessonFileLoad lesson, models::List& lesson_nodes, const LessonFolders& folders) {
    // Without a tree read from the file, nothing tells which files are still in use, and a
    // clean-up could delete those the lesson needs.
    if (lesson == LessonFileLoad::unreadable) {
        spdlog::error("Файл урока {} не прочитан: лишние файлы урока не удаляются", folders.lesson_file());
        return;
    }
    // An absent lesson file deletes nothing either, but is not logged as an error.
    if (lesson == LessonFileLoad::loaded) delete_stray_files(lesson_nodes, folders.user_directory);
}

}  // namespace kestrova::lesson
