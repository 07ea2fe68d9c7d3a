/*
 * Works out which node id a move leads to, leaving the tree unchanged until make_current is given
 * an id. Both moves among siblings start from current_siblings, so a current id missing from its
 * list ends either with nothing. The move up checks that the parent it was given exists.
 */
#include "models/tree_moves.hpp"

#include "models/tree_lookup.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace kestrova::models {

std::optional<SiblingPosition> sibling_position(std::string_view id, const BaseData& tree) {
    const auto siblings = sibling_ids(id, tree);
    const auto found = std::find(siblings.begin(), siblings.end(), id);
    if (found == siblings.end()) return std::nullopt;
    return SiblingPosition{static_cast<std::size_t>(found - siblings.begin()), siblings.size()};
}

namespace {

// The current node's sibling list and its place there.
struct CurrentSiblings {
    std::vector<std::string> ids;
    std::ptrdiff_t index = 0;
};

std::optional<CurrentSiblings> current_siblings(const BaseData& tree) {
    if (!tree.cur_id.is_text()) return std::nullopt;
    const std::string_view current = tree.cur_id.as_text();
    auto siblings = sibling_ids(current, tree);
    const auto found = std::find(siblings.begin(), siblings.end(), current);
    if (found == siblings.end()) return std::nullopt;
    // Taken as a number while the iterator is still in use, before the list is moved away.
    const auto index = found - siblings.begin();
    return CurrentSiblings{std::move(siblings), index};
}

}  // namespace

std::optional<std::string> sibling_target(const BaseData& tree, int step) {
    const auto siblings = current_siblings(tree);
    if (!siblings) return std::nullopt;
    // Signed arithmetic: -1 from index 0 gives -1, and +1 from index 2 of three gives 3, the size;
    // both are refused.
    const auto target = siblings->index + step;
    if (target < 0 || target >= std::ssize(siblings->ids)) return std::nullopt;
    return siblings->ids[static_cast<std::size_t>(target)];
}

std::optional<std::string> end_sibling_target(const BaseData& tree, SiblingEnd end) {
    const auto siblings = current_siblings(tree);
    if (!siblings) return std::nullopt;
    // The list holds at least the current id, so size minus one is a valid index.
    const auto target = end == SiblingEnd::first ? 0 : std::ssize(siblings->ids) - 1;
    if (target == siblings->index) return std::nullopt;
    return siblings->ids[static_cast<std::size_t>(target)];
}

std::optional<std::string> parent_target(const BaseData& tree) {
    if (!tree.cur_id.is_text()) return std::nullopt;
    std::string parent = parent_of(tree.cur_id.as_text(), tree);
    if (parent.empty() || !find_node(*tree.data, parent)) return std::nullopt;
    return parent;
}

// An id not in the tree still becomes current, with a null name. tree.data must be set, since it
// is dereferenced.
void make_current(BaseData& tree, const std::string& id) {
    const Mapping* node = find_node(*tree.data, id);
    tree.cur_id = Value(id);
    tree.name_cur = node ? node->get("label") : Value();
}

}  // namespace kestrova::models
