/*
 * Works out which nodes of a tree stand open, as JSON arrays of ids, and leaves setting them on a
 * view to the caller. ListTreeSource returns ancestors as an unordered set, so they are put in
 * tree order before they go out. Nothing is kept between calls.
 */
#include "ui/navigation/tree_fold.hpp"

#include "toolkit/tree_view.hpp"
#include "ui/navigation/tree_nodes.hpp"

#include <string>
#include <unordered_set>

namespace kestrova::ui {
namespace {

// The ids of the set, in the order the tree holds them.
toolkit::Json in_tree_order(const models::List& nodes, const std::unordered_set<std::string>& ids) {
    toolkit::Json ordered = toolkit::Json::array();
    for (const toolkit::Json& id : tree_ids(nodes))
        if (ids.contains(id.get<std::string>())) ordered.push_back(id);
    return ordered;
}

}  // namespace

toolkit::Json fold_or_unfold(const toolkit::Json& expanded, const models::List& nodes) {
    // Three open nodes still unfold everything, four collapse; a value that is no array counts as
    // nothing open.
    if (expanded.is_array() && expanded.size() > fold_threshold) return toolkit::Json::array();
    return tree_ids(nodes);
}

toolkit::Json opened_for_filter(const models::ListPtr& nodes, std::string_view text) {
    const ListTreeSource source(nodes);
    return in_tree_order(*nodes, source.above([text](std::string_view, std::string_view label) {
        return toolkit::may_contain(label, text);
    }));
}

toolkit::Json expanded_after_filter(const toolkit::Json& before, const models::ListPtr& nodes,
                                    const toolkit::Json& selected) {
    toolkit::Json expanded = before.is_array() ? before : toolkit::Json::array();
    if (!selected.is_string()) return expanded;
    const ListTreeSource source(nodes);
    std::unordered_set<std::string> above = source.above_keys({selected.get<std::string>()});
    // Ids already open are struck out first, so none is added twice: with a and b open and a and c
    // above the selection, c alone is appended.
    for (const toolkit::Json& id : expanded)
        if (id.is_string()) above.erase(id.get<std::string>());
    for (toolkit::Json& id : in_tree_order(*nodes, above)) expanded.push_back(std::move(id));
    return expanded;
}

}  // namespace kestrova::ui
