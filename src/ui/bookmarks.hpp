#pragma once
// Bookmarks: a flat list of marked resources of the product tree, kept in the user's
// folder, and the mark ("bookmark" icon) on each marked node, kept in the catalogue.
// Every change writes the catalogue first, then the list.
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

// Where the bookmark list is kept.
std::string bookmarks_file(const app::AppState& state);

}  // namespace kestrova::ui
