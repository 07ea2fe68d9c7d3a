#pragma once
// Looks up nodes of a tree document's forest without building its id maps, which
// a page build would otherwise make several times over for one node.
#include "models/tree_document.hpp"
#include "models/value.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace kestrova::models {

// The first node with that id, depth first, a node before its children; null when
// no node has it.
const Mapping* find_node(const List& nodes, std::string_view id);

// A node's value under key when that is a text, else empty.
std::string node_text(const Mapping& node, std::string_view key);

// The text of a value, empty for anything else.
std::string text_of(const Value& value);

// The node's parent as its "parent" field names it; empty for a top-level node.
std::string parent_of(std::string_view id, const BaseData& tree);

// The child ids of the node's parent; for a top-level node, or an id the tree does
// not hold, the ids of the top-level nodes. Empty when the parent it names is not
// in the tree or has no child list.
std::vector<std::string> sibling_ids(std::string_view id, const BaseData& tree);

// The ids of every node, parents before their children.
std::vector<std::string> all_ids(const List& nodes);

}  // namespace kestrova::models
