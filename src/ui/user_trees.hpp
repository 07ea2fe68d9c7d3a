#pragma once
// The user's own tree files in user_directory: the lesson tree and the bookmark list.
// They are read at start-up and again at every page build. A file that is there but
// does not load is moved aside before anything can save over it, and the next page
// build names it in a toast.
#include "app/app_state.hpp"
#include "ui/toolkit/page.hpp"

#include <string>

namespace kestrova::ui {

std::string lesson_file(const app::AppState& state);

// Loads each file that exists into its document; a file that exists and does not
// load is set aside, logged at WARNING and kept for the next toast.
void load_user_trees(app::AppState& state);

// One negative toast per file set aside since the last page build.
void show_set_aside_files(toolkit::Page& page, app::AppState& state);

}  // namespace kestrova::ui
