/*
 * Creates a q-tree element and changes it through its props. The selection, expanded keys and
 * filter text live only in the element, so the helpers below need no state of their own and work
 * on the values the user's events have stored there.
 */
#include "ui/toolkit/tree_view.hpp"

#include <vector>

namespace kestrova::ui::toolkit {

Element& add_tree(Element& parent, Json nodes, const TreeOptions& options) {
    auto& tree = parent.add("q-tree");
    tree.props({
        {"nodes", std::move(nodes)},
        {"node-key", options.node_key},
        {"label-key", options.label_key},
        {"children-key", options.children_key},
        {"selected", nullptr},
        {"expanded", Json::array()},
        {"filter", ""},
    });
    // Labels are matched as text, whatever the case, in any alphabet.
    tree.prop(":filter-method", "(node, filter) => String(node[" + Json(options.label_key).dump() +
                                    "] ?? '').toLocaleLowerCase().includes(String(filter).toLocaleLowerCase())");
    // Options left at their defaults set no prop, so the component's own defaults apply.
    if (options.accordion) tree.prop("accordion", true);
    if (!options.selected_color.empty()) tree.prop("selected-color", options.selected_color);
    if (!options.no_nodes_label.empty()) tree.prop("no-nodes-label", options.no_nodes_label);
    if (!options.no_results_label.empty()) tree.prop("no-results-label", options.no_results_label);
    return tree;
}

// The pointers on the stack stay valid because the node list is not changed during the walk. For a
// with children b and c, followed by d, the stack holds d, a; popping a pushes c, b, and the keys
// come out a, b, c, d. A node without a key adds none, but its children are still visited.
Json tree_keys(const Json& nodes, const std::string& node_key, const std::string& children_key) {
    Json keys = Json::array();
    if (!nodes.is_array()) return keys;
    // A stack of nodes still to visit, pushed in reverse so they come out in order.
    std::vector<const Json*> pending;
    for (std::size_t i = nodes.size(); i > 0; --i) pending.push_back(&nodes[i - 1]);
    while (!pending.empty()) {
        const Json* node = pending.back();
        pending.pop_back();
        if (!node->is_object()) continue;
        if (const auto key = node->find(node_key); key != node->end()) keys.push_back(*key);
        const auto children = node->find(children_key);
        if (children == node->end() || !children->is_array()) continue;
        for (std::size_t i = children->size(); i > 0; --i) pending.push_back(&(*children)[i - 1]);
    }
    return keys;
}

void tree_select(Element& tree, Json key) { tree.prop("selected", std::move(key)); }

void tree_expand(Element& tree, const Json& key) {
    // This is a copy, so the longer list must be set as the prop again for the page to send it.
    Json expanded = tree.prop("expanded");
    if (!expanded.is_array()) expanded = Json::array();
    // A key already present returns early, which keeps the list free of duplicates and leaves the
    // element unchanged.
    for (const auto& k : expanded)
        if (k == key) return;
    expanded.push_back(key);
    tree.prop("expanded", std::move(expanded));
}

void tree_collapse_all(Element& tree) { tree.prop("expanded", Json::array()); }

void tree_filter(Element& tree, std::string text) { tree.prop("filter", std::move(text)); }

}  // namespace kestrova::ui::toolkit
