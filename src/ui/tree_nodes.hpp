#pragma once
// What a tree view shows of a tree document's node list: each node's id, label,
// icon and children, no more, so a large product tree stays a small page. A view is
// refreshed from the list it shows whenever a handler has changed that list.
#include "models/value.hpp"
#include "ui/toolkit/element.hpp"
#include "ui/toolkit/json.hpp"

namespace kestrova::ui {

// Iterative: no depth of the list reaches the call stack.
toolkit::Json tree_view_nodes(const models::List& nodes);

void refresh_tree(toolkit::Element& tree, const models::List& nodes);

}  // namespace kestrova::ui
