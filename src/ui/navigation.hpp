#pragma once
// Moving through the trees of the left drawer: the position counter and the three
// navigation buttons, the selection setters of the three tree views, the product
// tree's selection handler and the previous, next and up buttons.
//
// Every move goes the same way: capture the state of the page being left, make the
// new node current and load it, then arrange the restore of its state.
#include "models/value.hpp"
#include "ui/main_page_elements.hpp"
#include "ui/toolkit/json.hpp"

#include <boost/asio/awaitable.hpp>

#include <string>

namespace kestrova::ui {

// The value of the tab bar: "t" (product tree), "b" (bookmarks) or "l" (the lesson).
std::string shown_tab(const MainPage& ui);

// What a tree view reports as its selection, as a node id: a text, or null for no
// selection. Throws for anything else.
models::Value node_id_of(const toolkit::Json& reported);

// Sets the counter ("i | n" among the node's siblings) and enables or disables the
// previous, next and up buttons together. Counts in the lesson tree on the lesson
// tab, else in the product tree, bookmarks included.
void curentNumer(MainPage& ui, const models::Value& id);

// Select the node in one tree view and open its parent there, without raising the
// view's selection event. A null id, or one the view lacks, shows no selection.
void sel_tree(MainPage& ui, const models::Value& id);
void sel_bookmarks_tree(MainPage& ui, const models::Value& id);
void sel_lesson_tree(MainPage& ui, const models::Value& id);

// Empties the resource frame and sends that at once, so the page being left is gone
// before the next one loads; a restore still waiting for it goes too.
void empty_resource_frame(MainPage& ui);

// The product selection handler (product tree, bookmarks, folder cards, tab switch).
// A null id is the click on the node already selected: it is selected again and
// nothing is reloaded.
boost::asio::awaitable<void> selectTreeItm(MainPagePtr ui, models::Value id);

// The buttons. On the bookmarks tab they first switch to the product tab and then
// move in the product tree.
boost::asio::awaitable<void> next_res(MainPagePtr ui);
boost::asio::awaitable<void> prew_res(MainPagePtr ui);
boost::asio::awaitable<void> level_up(MainPagePtr ui);

}  // namespace kestrova::ui
