#pragma once
// Where the previous, next and up buttons lead from a tree's current node. Moves
// stay among the siblings: no wrap-around, no stepping on into the parent's
// neighbours.
#include "models/tree_document.hpp"

#include <optional>
#include <string>

namespace kestrova::ui {

// The sibling step places away (+1 next, -1 previous); nothing without a current
// node, when it is missing from its sibling list, or past either end.
std::optional<std::string> sibling_target(const models::BaseData& tree, int step);

// The current node's parent; nothing at the top level, without a current node, or
// when the parent named is not in the tree.
std::optional<std::string> parent_target(const models::BaseData& tree);

// Makes the node the tree's current node, with its label.
void make_current(models::BaseData& tree, const std::string& id);

}  // namespace kestrova::ui
