/*
 * Sets, removes and restores the "icon" entries of tree nodes in place. Marking and clearing
 * record each node's earlier icon just before changing it, and the undo replays those records from
 * last to first. Aligning with a list keeps no such records and only tells whether a node changed.
 * The records hold pointers into the forest, so they are usable only while its nodes stay in
 * place.
 */
#include "models/tree_marks.hpp"

#include "models/tree_walk.hpp"

#include <unordered_set>

namespace kestrova::models {
namespace {

// Must run before the node is changed, as it copies the icon found at that moment.
MarkChange change_of(Mapping& node) {
    const Value* icon = node.find("icon");
    return {&node, icon ? std::optional<Value>(*icon) : std::nullopt};
}

bool has_icon(const Mapping& node, std::string_view icon) {
    const Value* node_icon = node.find("icon");
    return node_icon && node_icon->is_text() && node_icon->as_text() == icon;
}

}  // namespace

MarkChanges mark_node(List& nodes, const Value& id, std::string_view icon, bool on) {
    MarkChanges changes;
    walk_tree(nodes, [&](Mapping& node) {
        const Value* node_id = node.find("id");
        if (!node_id || *node_id != id) return Walk::into;
        // Recorded even when the node already has this icon or has none to remove, so a non-empty
        // result means a node was found, not that its icon differs.
        changes.push_back(change_of(node));
        if (on) node.set("icon", Value(icon));
        else node.erase("icon");
        return Walk::out;
    });
    return changes;
}

MarkChanges clear_marks(List& nodes, std::string_view icon) {
    MarkChanges changes;
    walk_tree(nodes, [&](Mapping& node) {
        if (!has_icon(node, icon)) return Walk::into;
        changes.push_back(change_of(node));
        node.erase("icon");
        return Walk::over;
    });
    return changes;
}

void undo_mark_changes(const MarkChanges& changes) {
    // Backwards, so a node changed twice ends with what it had first.
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        // With records "none" then "a" for one node, the first step back sets "a" and the second
        // erases the entry.
        if (it->before) it->node->set("icon", *it->before);
        else it->node->erase("icon");
    }
}

bool align_marks(List& nodes, const List& marked, std::string_view icon) {
    // The views point into the texts of the marked list, which must stay unchanged until the walk
    // ends.
    std::unordered_set<std::string_view> ids;
    for (const Value& entry : marked) {
        if (!entry.is_mapping()) continue;
        const Value* id = entry.mapping().find("id");
        if (id && id->is_text()) ids.insert(id->as_text());
    }
    bool changed = false;
    walk_tree(nodes, [&](Mapping& node) {
        const Value* id = node.find("id");
        const bool marked_now = has_icon(node, icon);
        const bool wanted = id && id->is_text() && ids.contains(id->as_text());
        if (wanted && !marked_now) node.set("icon", Value(icon));
        if (marked_now && !wanted) node.erase("icon");
        // Compares the state read before the two steps above, which act exactly when the two flags
        // differ.
        changed = changed || marked_now != wanted;
    });
    return changed;
}

}  // namespace kestrova::models
