/*
 * Finds the ids that share a node's parent, in tree order: the node names its parent, and that
 * parent's children are the list. Nodes with no parent have the top level as their list.
 */
#include "ui/sibling_lists.hpp"

#include "ui/tree_lookup.hpp"

namespace kestrova::ui {
namespace {

std::vector<std::string> ids_of(const models::List& nodes) {
    std::vector<std::string> ids;
    ids.reserve(nodes.size());
    for (const models::Value& node : nodes) {
        // Entries that are no mapping or have no text id are left out, so the result can be
        // shorter than the list.
        if (!node.is_mapping()) continue;
        if (const models::Value* id = node.mapping().find("id"); id && id->is_text()) ids.emplace_back(id->as_text());
    }
    return ids;
}

}  // namespace

std::string parent_of(std::string_view id, const models::BaseData& tree) {
    const models::Mapping* node = find_node(*tree.data, id);
    return node ? node_text(*node, "parent") : std::string();
}

std::vector<std::string> get_cur_list(std::string_view id, const models::BaseData& tree) {
    const std::string parent = parent_of(id, tree);
    // An id that is not in the tree has an empty parent too, and so also gets the top-level ids.
    if (parent.empty()) return ids_of(*tree.data);
    const models::Mapping* parent_node = find_node(*tree.data, parent);
    const models::Value* children = parent_node ? parent_node->find("children") : nullptr;
    if (!children || !children->is_list()) return {};
    return ids_of(children->list());
}

}  // namespace kestrova::ui
