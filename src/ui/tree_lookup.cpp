/*
 * Searches a node forest with an explicit stack of lists and positions, and reads text values with
 * an empty string for anything else.
 */
#include "ui/tree_lookup.hpp"

#include <utility>
#include <vector>

namespace kestrova::ui {

const models::Mapping* find_node(const models::List& nodes, std::string_view id) {
    std::vector<std::pair<const models::List*, std::size_t>> stack{{&nodes, 0}};
    while (!stack.empty()) {
        // Both names refer into the stack, so i is advanced before the emplace_back below, which
        // may move the pairs.
        auto& [list, i] = stack.back();
        if (i == list->size()) {
            stack.pop_back();
            continue;
        }
        const models::Value& node = (*list)[i++];
        if (!node.is_mapping()) continue;
        const models::Mapping& fields = node.mapping();
        const models::Value* node_id = fields.find("id");
        // An id that is not text is passed over: the integer 5 does not match "5".
        if (node_id && node_id->is_text() && node_id->as_text() == id) return &fields;
        const models::Value* children = fields.find("children");
        if (children && children->is_list()) stack.emplace_back(&children->list(), 0);
    }
    return nullptr;
}

std::string node_text(const models::Mapping& node, std::string_view key) {
    const models::Value* value = node.find(key);
    return value ? text_of(*value) : std::string();
}

std::string text_of(const models::Value& value) {
    return value.is_text() ? std::string(value.as_text()) : std::string();
}

}  // namespace kestrova::ui
