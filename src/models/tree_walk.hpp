#pragma once
// The one depth-first walk over a forest of tree nodes (mappings nesting through
// "children"): a node before its children, without recursion, however deep.
#include "models/value.hpp"

#include <type_traits>
#include <utility>
#include <vector>

namespace kestrova::models {

// What the walk does after a node.
enum class Walk {
    into,  // on into the node's children
    over,  // past its children, on with its next sibling
    out,   // past its children and the rest of its list
    stop,  // ends the walk
};

// Visits every node of nodes as visit says; a visit that returns nothing goes into
// every node. Nodes is a List or a const List, and the visit gets the node's Mapping
// with the same constness.
template <class Nodes, class Visit>
void walk_tree(Nodes& nodes, Visit&& visit) {
    using Node = std::conditional_t<std::is_const_v<Nodes>, const Mapping, Mapping>;
    std::vector<std::pair<Nodes*, std::size_t>> stack{{&nodes, 0}};
    while (!stack.empty()) {
        auto& [list, next] = stack.back();
        if (next == list->size()) {
            stack.pop_back();
            continue;
        }
        const Value& value = (*list)[next++];
        if (!value.is_mapping()) continue;
        Node& node = value.mapping();
        Walk step = Walk::into;
        if constexpr (std::is_void_v<decltype(visit(node))>) visit(node);
        else step = visit(node);
        if (step == Walk::stop) return;
        if (step == Walk::out) {
            stack.pop_back();
            continue;
        }
        if (step == Walk::over) continue;
        const Value* children = node.find("children");
        if (children && children->is_list() && !children->list().empty()) stack.emplace_back(&children->list(), 0);
    }
}

}  // namespace kestrova::models
