#pragma once
// A lesson item as its search document reads it from disk: the visible text of its
// note, and a signature of what the document was made from, which tells whether the
// document is still current without reading the note again.
#include "lesson/searched_items.hpp"
#include "search/page_text.hpp"

#include <string>

namespace kestrova::lesson {

// The note's text: the editor's HTML read by the same reader as resource pages (a
// note may come from someone else's archive), an upload still in plain text as it
// stands. Nothing for an item without a note, a note outside the lesson folder, a
// note too large to be shown, or one that cannot be read (logged).
search::PageText searched_note_text(const SearchedItem& item, const std::string& user_directory);

// Changes with the label, the note's address and mark, and the note file's size and
// time of last change.
std::string searched_item_signature(const SearchedItem& item, const std::string& user_directory);

}  // namespace kestrova::lesson
