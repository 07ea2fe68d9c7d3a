#pragma once
// What a tree view shows of a tree document's node list: each node's id, label,
// icon and children, no more, so a large product tree stays a small page. A view is
// refreshed from the list it shows whenever a handler has changed that list.
#include "models/value.hpp"
#include "ui/toolkit/element.hpp"
#include "ui/toolkit/json.hpp"

#include <string>

namespace kestrova::ui {

// The view's nodes as JSON text, written without recursion, however deep the list.
std::string tree_view_json(const models::List& nodes);

// Gives the view the nodes of the list, as JSON text: tens of thousands of nodes are
// neither copied nor serialised again each time the view is sent.
void refresh_tree(toolkit::Element& tree, const models::List& nodes);

// The ids of every node, parents before their children: a view with all of them
// expanded shows the whole tree.
toolkit::Json tree_ids(const models::List& nodes);

}  // namespace kestrova::ui
