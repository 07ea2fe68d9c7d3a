#pragma once
// A mark on a tree node is its "icon" entry (the product tree's bookmarks). These set
// and remove such entries in one walk of the forest.
#include "models/value.hpp"

#include <string_view>

namespace kestrova::models {

// Sets (on) or removes the "icon" of the node with that id, depth first. A node with
// the id ends the walk of its own list; its children are not looked at.
void mark_node(List& nodes, const Value& id, std::string_view icon, bool on = true);

// Removes the "icon" of every node whose icon is the given one; the walk does not go
// below such a node.
void clear_marks(List& nodes, std::string_view icon);

}  // namespace kestrova::models
