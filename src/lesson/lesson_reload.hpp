#pragma once
// Reading the user's lesson and bookmark files into their trees at a page build or
// after an archive was unpacked, and the clean-up that follows a page build's reload.
#include "lesson/lesson_folders.hpp"
#include "models/tree_document.hpp"

namespace kestrova::lesson {

enum class LessonFileLoad {
    absent,  // no lesson file: the tree stays as it was
    loaded,
    unreadable,  // the file is there but could not be read (logged); the tree stays as it was
};

// Items naming files of a lesson folder elsewhere are pointed at their copies here.
LessonFileLoad reload_lesson_file(models::BaseData& lessons, const LessonFolders& folders);

// The clean-up after the page build's reload, only when the lesson file was read just
// now. A file that could not be read (logged) no longer tells which files are the
// lesson's, and neither does a missing one: one that was moved aside as damaged
// leaves a tree in memory that names none of them, and the clean-up would delete
// them all.
void clean_up_after_reload(LessonFileLoad lesson, models::List& lesson_nodes, const LessonFolders& folders);

// The page build's step without the page: both files reloaded, then the clean-up.
void reload_user_files(models::BaseData& lessons, models::BaseData& bookmarks, const LessonFolders& folders,
                       const std::string& bookmarks_file);

}  // namespace kestrova::lesson
