/*
 * The walks share one cursor: next_node hands out a mapping, the caller inspects or changes it,
 * and walk_children queues its children, so a caller skips a subtree by not queuing it. The two
 * recording walks note each node's earlier icon before touching it, and undo_icon_changes replays
 * those notes. The notes hold plain node pointers, so the nodes must stay where they are until the
 * undo is over.
 */
#include "ui/bookmark_marks.hpp"

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kestrova::ui {
namespace {

// A list being walked and the position of its next node.
using WalkStack = std::vector<std::pair<models::List*, std::size_t>>;

models::Mapping* next_node(WalkStack& stack) {
    while (!stack.empty()) {
        auto& [list, next] = stack.back();
        // A finished list is dropped and its parent resumes at the following sibling, since the
        // parent's position was advanced before its node was handed out.
        if (next == list->size()) {
            stack.pop_back();
            continue;
        }
        const models::Value& node = (*list)[next++];
        if (node.is_mapping()) return &node.mapping();
    }
    return nullptr;
}

void walk_children(WalkStack& stack, models::Mapping& node) {
    models::Value* children = node.find("children");
    // Pushed on top, the children come before the node's remaining siblings: for A with child B,
    // followed by C, the order is A, B, C.
    if (children && children->is_list() && !children->list().empty()) stack.emplace_back(&children->list(), 0);
}

IconChange change_of(models::Mapping& node) {
    const models::Value* icon = node.find("icon");
    return {&node, icon ? std::optional<models::Value>(*icon) : std::nullopt};
}

}  // namespace

IconChanges itmtree_set_icon(models::List& nodes, const models::Value& id, std::string_view icon, bool add_on) {
    IconChanges changes;
    WalkStack stack{{&nodes, 0}};
    while (models::Mapping* node = next_node(stack)) {
        const models::Value* node_id = node->find("id");
        if (node_id && *node_id == id) {
            // Recorded before the edit, because change_of copies the icon as it stands now.
            changes.push_back(change_of(*node));
            if (add_on) node->set("icon", models::Value(icon));
            else node->erase("icon");
            // The top entry is still the list that held this node, as its children were not
            // queued. Lists further up go on, so the same id in another branch is changed too.
            stack.pop_back();
            continue;
        }
        walk_children(stack, *node);
    }
    return changes;
}

IconChanges clear_icon(models::List& nodes, std::string_view icon) {
    IconChanges changes;
    WalkStack stack{{&nodes, 0}};
    while (models::Mapping* node = next_node(stack)) {
        const models::Value* node_icon = node->find("icon");
        if (node_icon && node_icon->is_text() && node_icon->as_text() == icon) {
            changes.push_back(change_of(*node));
            node->erase("icon");
            continue;
        }
        walk_children(stack, *node);
    }
    return changes;
}

void undo_icon_changes(const IconChanges& changes) {
    // Backwards, so a node changed twice ends with what it had first.
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        if (it->before) it->node->set("icon", *it->before);
        else it->node->erase("icon");
    }
}

bool align_icons(models::List& nodes, const models::List& bookmarks, std::string_view icon) {
    // Holds views rather than copies of the ids, so the bookmark list must stay unchanged during
    // the walk.
    std::unordered_set<std::string_view> marked;
    for (const models::Value& bookmark : bookmarks) {
        if (!bookmark.is_mapping()) continue;
        const models::Value* id = bookmark.mapping().find("id");
        if (id && id->is_text()) marked.insert(id->as_text());
    }
    bool changed = false;
    WalkStack stack{{&nodes, 0}};
    while (models::Mapping* node = next_node(stack)) {
        const models::Value* id = node->find("id");
        const models::Value* node_icon = node->find("icon");
        const bool has_mark = node_icon && node_icon->is_text() && node_icon->as_text() == icon;
        const bool wants_mark = id && id->is_text() && marked.contains(id->as_text());
        if (wants_mark && !has_mark) node->set("icon", models::Value(icon));
        if (has_mark && !wants_mark) node->erase("icon");
        // Differs exactly when one of the two edits above ran; a node already in the right state
        // does not count.
        changed = changed || has_mark != wants_mark;
        walk_children(stack, *node);
    }
    return changed;
}

}  // namespace kestrova::ui
