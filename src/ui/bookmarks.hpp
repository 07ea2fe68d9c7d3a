#pragma once
// Bookmarks: a flat list of marked resources of the product tree, kept in the user's
// folder, and the mark ("bookmark" icon) on each marked node, kept in the catalogue.
// Every change writes the catalogue first, then the list; a list that cannot be
// written takes the change back, marks included.
#include "ui/bookmark_marks.hpp"
#include "ui/main_page_elements.hpp"

#include <string>

namespace kestrova::ui {

// Bookmarks the product tree's current node, whatever tab is shown; true when a
// bookmark was added.
bool add_bookmark(MainPage& ui);
// Removes the bookmark selected in the bookmark view; true when one was removed.
bool del_bookmark(MainPage& ui);
// Removes every bookmark and every mark, without asking.
void clear_bookmarks(MainPage& ui);

// At a page build: the product tree's marks are made to agree with the bookmark list,
// which two writes one after the other can leave apart; the catalogue is written
// when that changed a mark.
void align_marks_with_bookmarks(app::AppState& state);

// Where the bookmark list is kept.
std::string bookmarks_file(const app::AppState& state);

}  // namespace kestrova::ui
