/*
 * Loads the lesson and bookmark files into the program state and moves aside those that fail to
 * load. Both go through load_user_tree, which queues a notice in the flags for each file moved;
 * show_set_aside_files later empties that queue into toasts. The lesson tree gets further work on
 * its paths after a successful load.
 */
#include "ui/shared/user_trees.hpp"

#include "lesson/moved_lesson_paths.hpp"
#include "lesson/resource_address.hpp"
#include "models/damaged_file.hpp"

#include <spdlog/spdlog.h>

#include <filesystem>
#include <system_error>

namespace kestrova::ui {
namespace {

namespace fs = std::filesystem;

lesson::LessonFileLoad load_user_tree(state::ProgramFlags& flags, models::BaseData& document, const std::string& path) {
    std::error_code error;
    // symlink_status does not follow links, so a link whose target is gone still counts as present
    // and goes on to load.
    if (!fs::exists(fs::symlink_status(path, error))) return lesson::LessonFileLoad::absent;
    const models::Status loaded = document.load(path);
    if (loaded) return lesson::LessonFileLoad::loaded;
    const models::Expected<std::string> aside = models::set_aside_damaged_file(path);
    // When the move fails, the file stays in place and only the log tells of it; no notice is
    // queued.
    if (!aside) {
        spdlog::warn("Повреждённый файл {} не удалось отложить: {}", path, aside.reason());
        return lesson::LessonFileLoad::unreadable;
    }
    spdlog::warn("Файл {} не загружается ({}) и перенесён в {}", path, loaded.reason(), *aside);
    flags.set_aside_files.push_back("Файл «" + fs::path(path).filename().string() + "» повреждён и сохранён как «" +
                                    fs::path(*aside).filename().string() + "»");
    return lesson::LessonFileLoad::unreadable;
}

}  // namespace

lesson::LessonFileLoad load_user_trees(state::ProgramState& state) {
    const lesson::LessonFileLoad lesson = load_lesson_tree(state);
    // The bookmark result is dropped, as the caller is told only about the lesson.
    load_user_tree(state.flags, state.documents.bookmarks, state.run.bookmarks_file());
    return lesson;
}

lesson::LessonFileLoad load_lesson_tree(state::ProgramState& state) {
    const lesson::LessonFileLoad loaded = load_user_tree(state.flags, state.documents.lesson, state.run.lesson_file());
    if (loaded == lesson::LessonFileLoad::loaded) {
        // Paths are rebased first, so the report sees items with their new paths.
        lesson::rebase_moved_item_paths(*state.documents.lesson.data, state.run.user_directory);
        lesson::report_refused_resource_items(*state.documents.lesson.data);
    }
    return loaded;
}

void show_set_aside_files(toolkit::Page& page, state::ProgramFlags& flags) {
    for (std::string& notice : flags.set_aside_files) page.notify(std::move(notice), "negative");
    // The texts were moved out above; clearing the list keeps the next call from showing them
    // again.
    flags.set_aside_files.clear();
}

}  // namespace kestrova::ui
