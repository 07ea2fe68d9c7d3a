#include "ui/bookmark_marks.hpp"

#include <utility>
#include <vector>

namespace kestrova::ui {
namespace {

// A list being walked and the position of its next node.
using WalkStack = std::vector<std::pair<models::List*, std::size_t>>;

models::Mapping* next_node(WalkStack& stack) {
    while (!stack.empty()) {
        auto& [list, next] = stack.back();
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
    if (children && children->is_list() && !children->list().empty()) stack.emplace_back(&children->list(), 0);
}

}  // namespace

void itmtree_set_icon(models::List& nodes, const models::Value& id, std::string_view icon, bool add_on) {
    WalkStack stack{{&nodes, 0}};
    while (models::Mapping* node = next_node(stack)) {
        const models::Value* node_id = node->find("id");
        if (node_id && *node_id == id) {
            if (add_on) node->set("icon", models::Value(icon));
            else node->erase("icon");
            stack.pop_back();
            continue;
        }
        walk_children(stack, *node);
    }
}

void clear_icon(models::List& nodes, std::string_view icon) {
    WalkStack stack{{&nodes, 0}};
    while (models::Mapping* node = next_node(stack)) {
        const models::Value* node_icon = node->find("icon");
        if (node_icon && node_icon->is_text() && node_icon->as_text() == icon) {
            node->erase("icon");
            continue;
        }
        walk_children(stack, *node);
    }
}

}  // namespace kestrova::ui
