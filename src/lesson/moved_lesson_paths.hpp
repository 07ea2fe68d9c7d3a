#pragma once
// A lesson made under another account or on another computer names its files by the
// absolute paths they had there. Items whose file lies in a lesson folder elsewhere
// and whose copy is in this lesson folder are pointed at that copy.
#include "models/value.hpp"

#include <string>

namespace kestrova::lesson {

// Answers how many items were changed.
std::size_t rebase_moved_item_paths(models::List& lesson_nodes, const std::string& user_directory);

}  // namespace kestrova::lesson
