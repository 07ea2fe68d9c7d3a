#pragma once
// The bookmark mark is an "icon" entry on a product-tree node. These set and remove
// such entries by walking a forest in order, without recursion.
#include "models/value.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace kestrova::ui {

// A node whose "icon" was changed, and the icon it had (none: no "icon" entry).
struct IconChange {
    models::Mapping* node;
    std::optional<models::Value> before;
};
using IconChanges = std::vector<IconChange>;

// Sets (add_on) or removes the "icon" of the node with that id, depth first. A node
// with the id ends the walk of its own list; its children are not looked at.
IconChanges itmtree_set_icon(models::List& nodes, const models::Value& id, std::string_view icon, bool add_on = true);

// Removes the "icon" of every node whose icon is the given one; the walk does not go
// below such a node.
IconChanges clear_icon(models::List& nodes, std::string_view icon);

// Gives the nodes back the icons they had, while the forest has not changed shape.
void undo_icon_changes(const IconChanges& changes);

// Makes the marks agree with the bookmark list: every node of the forest that a
// bookmark names carries the icon, no other node does. Other icons stay, except on a
// bookmarked node, whose mark replaces them. True when a node was changed.
bool align_icons(models::List& nodes, const models::List& bookmarks, std::string_view icon);

}  // namespace kestrova::ui
