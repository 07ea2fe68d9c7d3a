#pragma once
// The content view: the product tree's current node in the central area, a resource
// page in the scaled frame or a folder's card grid, with the header titles and the
// page's address kept up with it.
#include "models/tree_document.hpp"
#include "models/value.hpp"
#include "ui/main_page_elements.hpp"
#include "ui/toolkit/page.hpp"

#include <string>
#include <string_view>

namespace kestrova::ui {

// "http://HOST:PORT", what a node's server path is appended to.
std::string server_address(const app::AppState& state);

// Makes the node (null: the first top-level node) the product tree's current node
// and shows it.
void loadUrl(MainPage& ui, models::Value id);

// Sets the product tree's current node and its label, then shows it.
void load_tree_itm(MainPage& ui, const std::string& id);

// Shows a resource page in the frame, opened at "#/" + id; always true.
bool viewUrl(MainPage& ui, const std::string& address, const std::string& id);

// The header's titles from tree: the parent's label and the node's own.
void set_head_title(MainPage& ui, const models::Value& id, const models::BaseData& tree);

// Records an address in the page's history, once per distinct address.
void changeRoute(toolkit::Page& page, std::string_view text);

// The scaling script, run in the page unchanged.
std::string_view resizeJS();

}  // namespace kestrova::ui
