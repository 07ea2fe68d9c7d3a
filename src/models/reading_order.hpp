#pragma once
// A tree read from start to end, as a lesson is given: each node is a step, a folder
// before its children, its children before its next sibling. The order is the one
// depth-first walk's, made afresh for each question, so edits need no bookkeeping.
#include "models/tree_document.hpp"
#include "models/tree_moves.hpp"
#include "models/value.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::models {

// Every node's id in reading order.
std::vector<std::string> reading_order(const List& nodes);

// The node's place among all the steps; nothing for an id the tree lacks.
std::optional<SiblingPosition> reading_position(const std::vector<std::string>& order, std::string_view id);

// The step places away from the one with that id (+1 next, -1 previous); nothing past
// either end or for an id the order lacks.
std::optional<std::string> reading_step(const std::vector<std::string>& order, std::string_view id, int step);

// The first or last step; nothing for an empty tree.
std::optional<std::string> reading_end(const std::vector<std::string>& order, SiblingEnd end);

// Where a walk on id stands after an edit: on id while the tree still holds it, else
// on the first step after it in the order before the edit that the tree still holds
// (a deleted folder takes its items along), else on the last one before it; nothing
// when none is left.
std::optional<std::string> step_after_edit(const std::vector<std::string>& order_before, std::string_view id,
                                           const List& nodes);

// The ids above the node, its parent first; stops at a parent the tree lacks.
std::vector<std::string> ancestors_of(std::string_view id, const BaseData& tree);

}  // namespace kestrova::models
