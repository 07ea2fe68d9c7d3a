/*
 * Turns a node list into the JSON a tree view shows and sets it as the view's nodes. A stack holds
 * one frame per list still open; nodes are appended in document order, and a node's children are
 * done before its next sibling.
 */
#include "ui/tree_nodes.hpp"

#include <utility>
#include <vector>

namespace kestrova::ui {
namespace {

// An integer id such as 7 stays a number; other kinds become null.
toolkit::Json json_of(const models::Value& value) {
    if (value.is_text()) return std::string(value.as_text());
    if (value.is_int()) return value.as_int();
    return nullptr;
}

}  // namespace

toolkit::Json tree_view_nodes(const models::List& nodes) {
    toolkit::Json out = toolkit::Json::array();
    // Each frame writes into the children array of the node made last in the array
    // below it, so no array that a frame points into grows while the frame lives.
    struct Frame {
        const models::List* list;
        std::size_t next;
        toolkit::Json* into;
    };
    std::vector<Frame> stack{{&nodes, 0, &out}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.list->size()) {
            stack.pop_back();
            continue;
        }
        const models::Value& node = (*frame.list)[frame.next++];
        // Such an entry is left out of the view.
        if (!node.is_mapping()) continue;
        const models::Mapping& fields = node.mapping();
        toolkit::Json view = {{"id", json_of(fields.get("id"))}, {"label", json_of(fields.get("label"))}};
        if (const models::Value* icon = fields.find("icon"); icon && icon->is_text() && !icon->as_text().empty())
            view["icon"] = std::string(icon->as_text());
        const models::Value* children = fields.find("children");
        const bool has_children = children && children->is_list() && !children->list().empty();
        // A leaf gets no children key, whether its list is absent or empty.
        if (has_children) view["children"] = toolkit::Json::array();
        toolkit::Json* into = frame.into;
        into->push_back(std::move(view));
        // The pointer leads to the node as stored in its array; the local view ends with this
        // pass.
        if (has_children) stack.push_back({&children->list(), 0, &into->back()["children"]});
    }
    return out;
}

void refresh_tree(toolkit::Element& tree, const models::List& nodes) { tree.prop("nodes", tree_view_nodes(nodes)); }

}  // namespace kestrova::ui
