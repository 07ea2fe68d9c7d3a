#pragma once
// The clean-up of the user's lesson folder at every page build: lesson items whose
// file is gone leave the tree (in memory; the next write of the lesson file keeps
// that), and files that no item names are deleted, as are the kept drawings of items
// that are no longer there.
#include "models/value.hpp"

#include <string>

namespace kestrova::lesson {

// Files whose name has no dot, those ending in ".m", hidden files and the lesson files
// set aside as damaged are never deleted, nor any file such a set-aside file may name
// (none at all while one cannot be read); no folder is. Nothing is done while an
// archive is being unpacked into the folder. Answers false when a file could not be
// deleted (logged; the rest stay).
bool delete_stray_files(models::List& lesson_nodes, const std::string& user_directory);

}  // namespace kestrova::lesson
