/*
 * Works out where a move leads from the tree's current id, and makes a chosen id current. The two
 * target functions change nothing.
 */
#include "ui/tree_moves.hpp"

#include "ui/sibling_lists.hpp"
#include "ui/tree_lookup.hpp"

#include <algorithm>

namespace kestrova::ui {

std::optional<std::string> sibling_target(const models::BaseData& tree, int step) {
    if (!tree.cur_id.is_text()) return std::nullopt;
    const std::string_view current = tree.cur_id.as_text();
    const auto siblings = get_cur_list(current, tree);
    const auto found = std::find(siblings.begin(), siblings.end(), current);
    if (found == siblings.end()) return std::nullopt;
    // Signed on purpose of the check below: from index 0, step -1 gives -1; in a list of three,
    // step 1 from index 2 gives 3, the size.
    const auto target = (found - siblings.begin()) + step;
    if (target < 0 || target >= std::ssize(siblings)) return std::nullopt;
    return siblings[static_cast<std::size_t>(target)];
}

std::optional<std::string> parent_target(const models::BaseData& tree) {
    if (!tree.cur_id.is_text()) return std::nullopt;
    std::string parent = parent_of(tree.cur_id.as_text(), tree);
    if (parent.empty() || !find_node(*tree.data, parent)) return std::nullopt;
    return parent;
}

void make_current(models::BaseData& tree, const std::string& id) {
    const models::Mapping* node = find_node(*tree.data, id);
    // The id is set even when no node has it; the label is then a default Value.
    tree.cur_id = models::Value(id);
    tree.name_cur = node ? node->get("label") : models::Value();
}

}  // namespace kestrova::ui
