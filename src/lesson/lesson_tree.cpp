/*
 * Searches and edits a forest of nested nodes without recursion. Both searches run the same walk
 * over a stack of frames and read their answer off the frames left on it, so the stack is the
 * result as well as the working state. The parent refresh needs no path back and keeps only a heap
 * of child lists still to visit. The pointers handed out lead into the caller's own lists, so a
 * later insert or erase there can invalidate them.
 */
#include "lesson/lesson_tree.hpp"

#include <utility>
#include <vector>

namespace kestrova::lesson {
namespace {

struct Frame {
    models::List* list;
    // Index of the entry to visit next; the node visited last is at next - 1.
    std::size_t next;
    // Null for the top-level list, which no node holds.
    models::Mapping* owner;
};

// Walks the nodes, a node before its children, until one has the id; the stack then
// holds the frames from the top-level list down to the node's own list.
bool walk_to(std::vector<Frame>& stack, std::string_view id) {
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.list->size()) {
            stack.pop_back();
            continue;
        }
        // next moves on before a child frame is pushed, because push_back may reallocate the stack
        // and leave frame dangling.
        models::Value& node = (*frame.list)[frame.next++];
        if (!node.is_mapping()) continue;
        models::Mapping& mapping = node.mapping();
        // id_of is empty for a node without a text id, so an empty search id stops at the first
        // such mapping.
        if (id_of(mapping) == id) return true;
        if (models::List* children = children_of(mapping); children && !children->empty())
            stack.push_back({children, 0, &mapping});
    }
    return false;
}

}  // namespace

std::string_view id_of(const models::Mapping& node) {
    const models::Value* id = node.find("id");
    return id && id->is_text() ? id->as_text() : std::string_view();
}

std::string_view id_of(const models::Value& node) {
    return node.is_mapping() ? id_of(node.mapping()) : std::string_view();
}

models::Mapping* find_item(models::List& nodes, std::string_view id) {
    std::vector<Frame> stack{{&nodes, 0, nullptr}};
    if (!walk_to(stack, id)) return nullptr;
    return &(*stack.back().list)[stack.back().next - 1].mapping();
}

std::optional<NodeLocation> locate_node(models::List& nodes, std::string_view id) {
    std::vector<Frame> stack{{&nodes, 0, nullptr}};
    if (!walk_to(stack, id)) return std::nullopt;
    NodeLocation at;
    const Frame& own = stack.back();
    at.item = {own.list, own.next - 1};
    at.parent = own.owner;
    if (stack.size() > 1) {
        // The frame beneath stopped just past the parent. For the third child of the first
        // top-level node, own.next is 3 and outer.next is 1, giving indexes 2 and 0 and a null
        // grandparent.
        const Frame& outer = stack[stack.size() - 2];
        at.parent_place = {outer.list, outer.next - 1};
        at.grandparent = outer.owner;
    }
    return at;
}

void refresh_parent_references(models::List& nodes) {
    std::vector<std::pair<models::List*, models::Value>> pending;
    const auto hold_children = [&pending](models::Mapping& node) {
        if (models::List* children = children_of(node); children && !children->empty())
            pending.emplace_back(children, node.get("id"));
    };
    for (models::Value& node : nodes)
        if (node.is_mapping()) hold_children(node.mapping());
    while (!pending.empty()) {
        // Taken out before the pop, since hold_children appends to pending while this list is
        // walked.
        auto [list, parent] = std::move(pending.back());
        pending.pop_back();
        for (models::Value& node : *list) {
            if (!node.is_mapping()) continue;
            node.mapping().set("parent", parent);
            hold_children(node.mapping());
        }
    }
}

models::List* children_of(models::Mapping& node) {
    models::Value* children = node.find("children");
    return children && children->is_list() ? &children->list() : nullptr;
}

void append_child(models::Mapping& node, models::Value item) {
    if (models::List* children = children_of(node)) {
        children->push_back(std::move(item));
        return;
    }
    // Also reached when "children" holds something other than a list.
    node.set("children", models::List{std::move(item)});
}

void insert_first_child(models::Mapping& node, models::Value item) {
    if (models::List* children = children_of(node)) {
        children->insert(children->begin(), std::move(item));
        return;
    }
    node.set("children", models::List{std::move(item)});
}

models::Value take_child(models::List& list, std::size_t position) {
    // position must be below list.size(); nothing here checks it.
    models::Value taken = std::move(list[position]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(position));
    return taken;
}

}  // namespace kestrova::lesson
