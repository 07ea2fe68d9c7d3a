#include "models/tree_marks.hpp"

#include "models/tree_walk.hpp"

namespace kestrova::models {

void mark_node(List& nodes, const Value& id, std::string_view icon, bool on) {
    walk_tree(nodes, [&](Mapping& node) {
        const Value* node_id = node.find("id");
        if (!node_id || *node_id != id) return Walk::into;
        if (on) node.set("icon", Value(icon));
        else node.erase("icon");
        return Walk::out;
    });
}

void clear_marks(List& nodes, std::string_view icon) {
    walk_tree(nodes, [&](Mapping& node) {
        const Value* node_icon = node.find("icon");
        if (!node_icon || !node_icon->is_text() || node_icon->as_text() != icon) return Walk::into;
        node.erase("icon");
        return Walk::over;
    });
}

}  // namespace kestrova::models
