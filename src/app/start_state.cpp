/*
 * Builds the program's state at start in two steps. prepare_app_state loads the application's
 * data, fills in names and paths and creates the user's folder; it gives nothing when no product
 * can be read. read_user_files then works on the paths set there, so it must come second.
 */
#include "app/start_state.hpp"

#include "app/folders.hpp"
#include "app/stale_update_folder.hpp"
#include "lesson/my_lesson.hpp"
#include "models/whole_file.hpp"
#include "ui/bookmarks.hpp"
#include "ui/user_trees.hpp"

#include <spdlog/spdlog.h>

#include <filesystem>
#include <system_error>

namespace kestrova::app {

namespace {

// A path that cannot be examined counts as no file.
bool is_file(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// The product's own icon is used only if it names an existing file; the fallback path is returned
// unchecked.
std::string product_icon_path(const models::ProductData& product, const std::string& application_path) {
    if (auto icon = product.icon(); icon && !icon->empty()) {
        std::string path = application_path + "/" + *icon;
        if (is_file(path)) return path;
    }
    return application_path + "/_internal/icon.ico";
}

}  // namespace

std::optional<AppState> prepare_app_state(const std::string& home_dir, const std::string& application_path) {
    models::AppData data_app(application_path);
    data_app.load_data();
    std::optional<models::ProductData> first = data_app.product();
    if (!first) {
        spdlog::error("Данные приложения повреждены");
        // Leaves before any folder is created here.
        return std::nullopt;
    }

    AppState state(std::move(data_app), *first);
    state.home_dir = home_dir;
    state.application_path = application_path;
    models::ProductData& product = state.product;

    if (auto date = product.date_build(); !date || date->empty()) product.set_date_build(default_date_build);
    state.icon_path = product_icon_path(product, application_path);
    state.main_title = product.name().value_or("");
    state.full_name = product.p_name().value_or("");
    // An empty product tree leaves the state's initial tree in place.
    if (models::ListPtr tree = product.tree(); !tree->empty()) state.data_tree.data = tree;

    // With home_dir "/home/u/kestrova" and short name "demo", the user folder becomes
    // "/home/u/kestrova/demo/my_lesson" and the logs go beside it.
    state.program_directory = home_dir + "/" + product.short_name().value_or("");
    state.user_directory = state.program_directory + "/my_lesson";
    state.logs_directory = state.program_directory + "/logs";
    // The result is ignored, so a failure does not stop the start.
    make_folder(state.user_directory);

    state.data_lessons.data->push_back(lesson::my_lesson());
    remove_stale_update_folder(home_dir);
    return state;
}

void read_user_files(AppState& state) {
    // Remains of interrupted writes are cleared before the user's trees are loaded.
    models::remove_interrupted_writes(ui::lesson_file(state));
    models::remove_interrupted_writes(ui::bookmarks_file(state));
    models::remove_interrupted_writes(state.application_path + "/_internal/app.data");
    ui::load_user_trees(state);
}

}  // namespace kestrova::app
