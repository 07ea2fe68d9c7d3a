#pragma once
// A lesson made under another account or on another computer names its files by the
// absolute paths they had there. Items whose file lies in a lesson folder elsewhere
// and whose copy is in this lesson folder are pointed at that copy.
#include "models/value.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace kestrova::lesson {

// The paths, relative to a lesson folder, at which a url from any computer may name a
// file of its lesson: the part after each "/my_lesson/" in it, outermost first, since
// a file of the lesson may lie in a sub-folder of that name too.
std::vector<std::string> lesson_relative_paths(std::string_view url);

// Whether the item's url may name a file of its lesson folder: pictures, video, audio
// and notes, never resources or folders.
bool may_own_a_file(const models::Mapping& item);

// Answers how many items were changed.
std::size_t rebase_moved_item_paths(models::List& lesson_nodes, const std::string& user_directory);

}  // namespace kestrova::lesson
