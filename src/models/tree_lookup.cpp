/*
 * Answers questions about single nodes by walking the forest at each call, with no index kept
 * between calls. Sibling look-up builds on the others: it finds the node, reads its parent's id,
 * then finds that parent in a second walk and collects the ids of its children. Ids that are not
 * text are passed over.
 */
#include "models/tree_lookup.hpp"

#include "models/tree_walk.hpp"

namespace kestrova::models {
namespace {

std::vector<std::string> ids_of(const List& nodes) {
    std::vector<std::string> ids;
    ids.reserve(nodes.size());
    for (const Value& node : nodes) {
        if (!node.is_mapping()) continue;
        if (const Value* id = node.mapping().find("id"); id && id->is_text()) ids.emplace_back(id->as_text());
    }
    return ids;
}

}  // namespace

const Mapping* find_node(const List& nodes, std::string_view id) {
    const Mapping* found = nullptr;
    walk_tree(nodes, [&](const Mapping& node) {
        const Value* node_id = node.find("id");
        if (!node_id || !node_id->is_text() || node_id->as_text() != id) return Walk::into;
        // Points into the forest itself, so the result holds only while the nodes stay where they
        // are.
        found = &node;
        return Walk::stop;
    });
    return found;
}

std::string node_text(const Mapping& node, std::string_view key) {
    const Value* value = node.find(key);
    return value ? text_of(*value) : std::string();
}

std::string text_of(const Value& value) { return value.is_text() ? std::string(value.as_text()) : std::string(); }

std::string parent_of(std::string_view id, const BaseData& tree) {
    const Mapping* node = find_node(*tree.data, id);
    return node ? node_text(*node, "parent") : std::string();
}

std::vector<std::string> sibling_ids(std::string_view id, const BaseData& tree) {
    const std::string parent = parent_of(id, tree);
    // An empty parent has several causes: the id is not in the tree, or its "parent" is absent,
    // not a text or an empty text. All of them give the top-level ids.
    if (parent.empty()) return ids_of(*tree.data);
    const Mapping* parent_node = find_node(*tree.data, parent);
    const Value* children = parent_node ? parent_node->find("children") : nullptr;
    if (!children || !children->is_list()) return {};
    return ids_of(children->list());
}

std::vector<std::string> all_ids(const List& nodes) {
    std::vector<std::string> ids;
    // Nodes without a text id add nothing and repeated ids are kept, so the count can differ from
    // the number of nodes or of distinct ids.
    walk_tree(nodes, [&ids](const Mapping& node) {
        if (const Value* id = node.find("id"); id && id->is_text()) ids.emplace_back(id->as_text());
    });
    return ids;
}

}  // namespace kestrova::models
