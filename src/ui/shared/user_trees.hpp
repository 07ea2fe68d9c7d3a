#pragma once
// The user's own tree files in user_directory: the lesson tree and the bookmark list.
// They are read at start-up and again at every page build. A file that is there but
// does not load is moved aside before anything can save over it, and the next page
// build names it in a toast.
#include "lesson/lesson_reload.hpp"
#include "state/program_flags.hpp"
#include "state/program_state.hpp"
#include "toolkit/page.hpp"

namespace kestrova::ui {

// Loads each file that exists into its document; a file that exists and does not
// load is set aside, logged at WARNING and kept for the next toast. Answers how the
// lesson file went.
lesson::LessonFileLoad load_user_trees(state::ProgramState& state);

// The lesson file alone, as after an archive was unpacked. Items naming files of a
// lesson folder elsewhere are pointed at their copies here.
lesson::LessonFileLoad load_lesson_tree(state::ProgramState& state);

// One negative toast per file set aside since the last page build.
void show_set_aside_files(toolkit::Page& page, state::ProgramFlags& flags);

}  // namespace kestrova::ui
