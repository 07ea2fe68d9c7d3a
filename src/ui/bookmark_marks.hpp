#pragma once
// The bookmark mark is an "icon" entry on a product-tree node. These set and remove
// such entries by walking a forest in order, without recursion.
#include "models/value.hpp"

#include <string_view>

namespace kestrova::ui {

// Sets (add_on) or removes the "icon" of the node with that id, depth first. A node
// with the id ends the walk of its own list; its children are not looked at.
void itmtree_set_icon(models::List& nodes, const models::Value& id, std::string_view icon, bool add_on = true);

// Removes the "icon" of every node whose icon is the given one; the walk does not go
// below such a node.
void clear_icon(models::List& nodes, std::string_view icon);

}  // namespace kestrova::ui
