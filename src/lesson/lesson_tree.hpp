#pragma once
// Walks and small edits of a lesson forest: nodes are mappings that nest through
// "children". The walks keep their own stack, so no depth of a lesson file reaches
// the call stack.
#include "models/value.hpp"

#include <cstddef>
#include <optional>
#include <string_view>

namespace kestrova::lesson {

// The first node with that id in a depth-first, pre-order walk; null when absent.
models::Mapping* find_item(models::List& nodes, std::string_view id);

// Where a node stands: its list and position, the node that holds that list (none
// at the top level), and where that holder stands and who holds it in turn.
struct NodePlace {
    models::List* list = nullptr;
    std::size_t index = 0;
};
struct NodeLocation {
    NodePlace item;
    models::Mapping* parent = nullptr;
    NodePlace parent_place;
    models::Mapping* grandparent = nullptr;
};

// The place of the first node with that id in a depth-first, pre-order walk.
std::optional<NodeLocation> locate_node(models::List& nodes, std::string_view id);

// Gives every node below the top level the id of the node that holds it as its
// "parent"; top-level nodes keep theirs.
void refresh_parent_references(models::List& nodes);

// The node's child list; null when it has none (no "children", or not a list).
models::List* children_of(models::Mapping& node);
// Adds the item at the end of the node's child list, making the list when needed.
void append_child(models::Mapping& node, models::Value item);
// Adds the item at the front of the node's child list, making the list when needed.
void insert_first_child(models::Mapping& node, models::Value item);
// Removes the entry at that position and gives it back.
models::Value take_child(models::List& list, std::size_t position);

// The node's "id" when it is a text, else empty.
std::string_view id_of(const models::Value& node);
std::string_view id_of(const models::Mapping& node);

}  // namespace kestrova::lesson
