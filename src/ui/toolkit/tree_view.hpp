#pragma once
// A tree view (q-tree) over a node list: each node an object with a key, a label,
// an optional Material icon and its children. Selection, the expanded keys and the
// filter text are props; the user's changes arrive as "update:selected" and
// "update:expanded" events.
#include "ui/toolkit/element.hpp"
#include "ui/toolkit/json.hpp"

#include <string>

namespace kestrova::ui::toolkit {

struct TreeOptions {
    std::string node_key = "id";
    std::string label_key = "label";
    std::string children_key = "children";
    bool accordion = false;        // opening a node closes its open siblings
    std::string selected_color;    // a colour name; empty: Quasar's default
    std::string no_nodes_label;    // shown for an empty node list
    std::string no_results_label;  // shown when the filter matches nothing
};

// The filter matches a label that contains the filter text, ignoring case.
Element& add_tree(Element& parent, Json nodes, const TreeOptions& options = {});

// Every key of a node list, parents before their children, without recursion.
Json tree_keys(const Json& nodes, const std::string& node_key = "id", const std::string& children_key = "children");

void tree_select(Element& tree, Json key);         // null clears the selection
void tree_expand(Element& tree, const Json& key);  // adds key to the expanded keys
void tree_collapse_all(Element& tree);
void tree_filter(Element& tree, std::string text);  // empty shows every node

}  // namespace kestrova::ui::toolkit
