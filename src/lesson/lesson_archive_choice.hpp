#pragma once
// What of a lesson archive comes into the lesson folder: the lesson file, the
// bookmark file, the files the lesson's items name and the items' kept drawings,
// nothing else, so that an archive cannot leave files that no item shows and every
// later archive carries.
#include "archive/archive_contents.hpp"
#include "archive/extract_archive.hpp"

#include <string>
#include <unordered_set>

namespace kestrova::lesson {

// Refuses the whole archive when its lesson or bookmark file is no tree document,
// or when an item names a file of its lesson folder that the archive does not hold
// (a name in an encoding read wrongly, a file left out): the lesson would come in
// without that file and lose the item at the next page build.
archive::ArchiveResult choose_lesson_entries(const archive::ArchiveContents& contents,
                                             const archive::ExtractLimits& limits,
                                             std::unordered_set<std::string>& chosen);

}  // namespace kestrova::lesson
