/*
 * Decides between collapsing and opening a whole tree.
 */
#include "ui/navigation/tree_fold.hpp"

#include "ui/navigation/tree_nodes.hpp"

namespace kestrova::ui {

toolkit::Json fold_or_unfold(const toolkit::Json& expanded, const models::List& nodes) {
    // Three open keys still open everything, four collapse; a non-array opens everything.
    if (expanded.is_array() && expanded.size() > fold_threshold) return toolkit::Json::array();
    return tree_ids(nodes);
}

}  // namespace kestrova::ui
