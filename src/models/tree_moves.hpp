#pragma once
// Where the previous, next and up buttons (and the first and last keys) lead from a tree's current node, and where
// the node stands among its siblings. Moves stay among the siblings: no wrap-around,
// no stepping on into the parent's neighbours.
#include "models/tree_document.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::models {

struct SiblingPosition {
    std::size_t index = 0;  // from 0
    std::size_t count = 0;
};

// Nothing when the node is missing from its own sibling list.
std::optional<SiblingPosition> sibling_position(std::string_view id, const BaseData& tree);

// The sibling step places away (+1 next, -1 previous); nothing without a current
// node, when it is missing from its sibling list, or past either end.
std::optional<std::string> sibling_target(const BaseData& tree, int step);

enum class SiblingEnd { first, last };

// The first or last of the current node's siblings; nothing when that is the current
// node itself, and in the cases where sibling_target gives nothing.
std::optional<std::string> end_sibling_target(const BaseData& tree, SiblingEnd end);

// The current node's parent; nothing at the top level, without a current node, or
// when the parent named is not in the tree.
std::optional<std::string> parent_target(const BaseData& tree);

// Makes the node the tree's current node, with its label.
void make_current(BaseData& tree, const std::string& id);

}  // namespace kestrova::models
