#pragma once
// A mark on a tree node is its "icon" entry (the product tree's bookmarks). These set
// and remove such entries in one walk of the forest, and say what they changed so a
// change can be taken back.
#include "models/value.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace kestrova::models {

// A node whose "icon" was changed, and the icon it had (none: no "icon" entry).
struct MarkChange {
    Mapping* node;
    std::optional<Value> before;
};
using MarkChanges = std::vector<MarkChange>;

// Sets (on) or removes the "icon" of the node with that id, depth first. A node with
// the id ends the walk of its own list; its children are not looked at.
MarkChanges mark_node(List& nodes, const Value& id, std::string_view icon, bool on = true);

// Removes the "icon" of every node whose icon is the given one; the walk does not go
// below such a node.
MarkChanges clear_marks(List& nodes, std::string_view icon);

// Gives the nodes back the icons they had, while the forest has not changed shape.
void undo_mark_changes(const MarkChanges& changes);

// Makes the marks agree with a list of marked nodes: every node of the forest whose
// id the list names carries the icon, no other node does. Other icons stay, except on
// a listed node, whose mark replaces them. True when a node was changed.
bool align_marks(List& nodes, const List& marked, std::string_view icon);

}  // namespace kestrova::models
