/*
 * Builds the state of a run in two steps. The first loads the catalogue, takes its first record
 * and derives titles, icon and folders from it; the second clears leftovers and then loads the
 * user's own files. run_application opens the log file between the two, so the second step's
 * messages go there.
 */
#include "app/start_state.hpp"

#include "app/folders.hpp"
#include "app/stale_update_folder.hpp"
#include "http/upload_receiver.hpp"
#include "lesson/archive_jobs.hpp"
#include "lesson/kept_aside.hpp"
#include "lesson/my_lesson.hpp"
#include "models/whole_file.hpp"
#include "ui/shared/user_trees.hpp"

#include <spdlog/spdlog.h>

#include <filesystem>
#include <system_error>

namespace kestrova::app {

namespace {

// With the error_code overload, a path that cannot be examined counts as no file instead of
// throwing.
bool is_file(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// The record's icon is relative to the program's folder: "img/a.ico" under "/opt/k" gives
// "/opt/k/img/a.ico". A missing, empty or dangling name falls back to the bundled icon, whose
// existence is not checked.
std::string product_icon_path(const models::ProductData& product, const std::string& application_path) {
    if (auto icon = product.icon(); icon && !icon->empty()) {
        std::string path = application_path + "/" + *icon;
        if (is_file(path)) return path;
    }
    return application_path + "/_internal/icon.ico";
}

}  // namespace

std::optional<state::ProgramState> prepare_app_state(const std::string& home_dir, const std::string& application_path) {
    models::AppData data_app(application_path);
    data_app.load_data();
    std::optional<models::ProductData> first = data_app.product();
    // Everything below is derived from this record, so without it there is no state, and
    // run_application ends before serving.
    if (!first) {
        spdlog::error("Данные приложения повреждены");
        return std::nullopt;
    }

    state::ProgramState state(std::move(data_app), *first);
    state::RunSettings& run = state.run;
    run.home_dir = home_dir;
    run.application_path = application_path;
    models::ProductData& product = state.documents.product;

    if (auto date = product.date_build(); !date || date->empty()) product.set_date_build(default_date_build);
    run.icon_path = product_icon_path(product, application_path);
    run.main_title = product.name().value_or("");
    run.full_name = product.p_name().value_or("");
    // The list pointer is assigned, not its items; an empty tree leaves the document's initial
    // list in place.
    if (models::ListPtr tree = product.tree(); !tree->empty()) state.documents.product_tree.data = tree;

    // With home_dir "/home/a/kestrova" and short name "bio", the lesson folder is
    // "/home/a/kestrova/bio/my_lesson".
    run.program_directory = home_dir + "/" + product.short_name().value_or("");
    run.user_directory = run.program_directory + "/my_lesson";
    run.logs_directory = run.program_directory + "/logs";
    // Missing parents are made too, so this also creates program_directory.
    make_folder(run.user_directory);
    // Files of deletions a run that ended abruptly could not make final.
    lesson::delete_all_kept(lesson::kept_aside_folder(run.user_directory));

    state.documents.lesson.data->push_back(lesson::my_lesson());
    remove_stale_update_folder(home_dir);
    return state;
}

void read_user_files(state::ProgramState& state) {
    // Leftovers of interrupted writes and uploads go before the user's trees are loaded.
    models::remove_interrupted_writes(state.run.lesson_file());
    models::remove_interrupted_writes(state.run.bookmarks_file());
    models::remove_interrupted_writes(state.run.application_path + "/_internal/app.data");
    lesson::remove_scratch_leftovers({state.run.program_directory, state.run.user_directory});
    http::remove_interrupted_uploads(state.run.user_directory);
    ui::load_user_trees(state);
}

}  // namespace kestrova::app
