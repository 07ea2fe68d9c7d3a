#pragma once
// The clean-up of the user's lesson folder at every page build: lesson items whose
// file is gone leave the tree (in memory; the next write of the lesson file keeps
// that), and files that no item names are deleted.
#include "models/value.hpp"

#include <string>

namespace kestrova::lesson {

// Files whose name has no dot, and those ending in ".m", are never deleted; no folder
// is. Answers false when a file could not be deleted (logged; the rest stay).
bool delete_stray_files(models::List& lesson_nodes, const std::string& user_directory);

}  // namespace kestrova::lesson
