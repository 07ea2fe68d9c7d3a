#pragma once
// Looks up nodes of a tree document's forest without building its id maps, which
// a page build would otherwise make several times over for one node.
#include "models/value.hpp"

#include <string>
#include <string_view>

namespace kestrova::ui {

// The first node with that id, depth first, a node before its children; null when
// no node has it.
const models::Mapping* find_node(const models::List& nodes, std::string_view id);

// A node's value under key when that is a text, else empty.
std::string node_text(const models::Mapping& node, std::string_view key);

// The text of a value, empty for anything else.
std::string text_of(const models::Value& value);

}  // namespace kestrova::ui
