/*
 * Loads the user's lesson and bookmark files into the state and moves those that do not load
 * aside. Each file moved leaves a notice in set_aside_files, which show_set_aside_files later
 * hands to a page and clears.
 */
#include "ui/user_trees.hpp"

#include "models/damaged_file.hpp"
#include "ui/bookmarks.hpp"

#include <spdlog/spdlog.h>

#include <filesystem>
#include <system_error>

namespace kestrova::ui {
namespace {

namespace fs = std::filesystem;

void load_user_tree(app::AppState& state, models::BaseData& document, const std::string& path) {
    std::error_code error;
    // The link itself is looked at, so a link to a missing target still goes on to load. An absent
    // file is passed over without a message.
    if (!fs::exists(fs::symlink_status(path, error))) return;
    const models::Status loaded = document.load(path);
    if (loaded) return;
    const models::Expected<std::string> aside = models::set_aside_damaged_file(path);
    if (!aside) {
        // Nothing was renamed, so no notice is queued and only the log tells of it.
        spdlog::warn("Повреждённый файл {} не удалось отложить: {}", path, aside.reason());
        return;
    }
    spdlog::warn("Файл {} не загружается ({}) и перенесён в {}", path, loaded.reason(), *aside);
    state.set_aside_files.push_back("Файл «" + fs::path(path).filename().string() + "» повреждён и сохранён как «" +
                                    fs::path(*aside).filename().string() + "»");
}

}  // namespace

std::string lesson_file(const app::AppState& state) { return state.user_directory + "/my_lesson.m"; }

void load_user_trees(app::AppState& state) {
    load_user_tree(state, state.data_lessons, lesson_file(state));
    load_user_tree(state, state.data_bookmark, bookmarks_file(state));
}

void show_set_aside_files(toolkit::Page& page, app::AppState& state) {
    for (std::string& notice : state.set_aside_files) page.notify(std::move(notice), "negative");
    // The texts have been moved out; clearing also keeps the next page from showing them again.
    state.set_aside_files.clear();
}

}  // namespace kestrova::ui
