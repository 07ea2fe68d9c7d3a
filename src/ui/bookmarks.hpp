#pragma once
// Bookmarks: a flat list of marked resources of the product tree, kept in the user's
// folder, and the mark ("bookmark" icon) on each marked node, kept in the catalogue.
#include "models/value.hpp"
#include "ui/main_page_elements.hpp"

#include <string_view>

namespace kestrova::ui {

// Bookmarks the product tree's current node; true when a bookmark was added.
bool add_bookmark(MainPage& ui);
// Removes the bookmark selected in the bookmark view; true when one was removed.
bool del_bookmark(MainPage& ui);
// Removes every bookmark and every mark, without asking.
void clear_bookmarks(MainPage& ui);

// Sets (add_on) or removes the "icon" of the node with that id, depth first.
void itmtree_set_icon(models::List& nodes, const models::Value& id, std::string_view icon, bool add_on = true);
// Removes the "icon" of every node whose icon is the given one.
void clear_icon(models::List& nodes, std::string_view icon);

}  // namespace kestrova::ui
