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

// The page build's step: both files reloaded, then the stray files removed, unless
// the lesson file could not be read: the tree then no longer tells which files are
// the lesson's, and the clean-up would delete them all.
void reload_user_files(models::BaseData& lessons, models::BaseData& bookmarks, const LessonFolders& folders,
                       const std::string& bookmarks_file);

}  // namespace kestrova::lesson
