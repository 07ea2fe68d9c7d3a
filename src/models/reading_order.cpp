/*
 * Flattens a forest into a list of ids and answers questions about steps by their place in it.
 * Callers pass the same list to the position, step and end queries, which search it from the
 * front, so a repeated id counts at its first place. After an edit, the earlier list is matched
 * against a fresh walk of the nodes. Ancestors come from the nodes' parent fields instead of the
 * list.
 */
#include "models/reading_order.hpp"

#include "models/tree_lookup.hpp"

#include <algorithm>
#include <unordered_set>

namespace kestrova::models {

std::vector<std::string> reading_order(const List& nodes) { return all_ids(nodes); }

std::optional<SiblingPosition> reading_position(const std::vector<std::string>& order, std::string_view id) {
    const auto found = std::find(order.begin(), order.end(), id);
    if (found == order.end()) return std::nullopt;
    return SiblingPosition{static_cast<std::size_t>(found - order.begin()), order.size()};
}

std::optional<std::string> reading_step(const std::vector<std::string>& order, std::string_view id, int step) {
    const auto position = reading_position(order, id);
    if (!position) return std::nullopt;
    // Signed arithmetic lets a step back from index 0 become -1 and be refused, where an unsigned
    // index would wrap round.
    const auto target = static_cast<long long>(position->index) + step;
    if (target < 0 || target >= static_cast<long long>(order.size())) return std::nullopt;
    return order[static_cast<std::size_t>(target)];
}

std::optional<std::string> reading_end(const std::vector<std::string>& order, SiblingEnd end) {
    if (order.empty()) return std::nullopt;
    return end == SiblingEnd::first ? order.front() : order.back();
}

std::optional<std::string> step_after_edit(const std::vector<std::string>& order_before, std::string_view id,
                                           const List& nodes) {
    const std::vector<std::string> now = all_ids(nodes);
    // The set holds views into now, so now must outlive it unchanged.
    const std::unordered_set<std::string_view> held(now.begin(), now.end());
    if (held.contains(id)) return std::string(id);
    const auto at = std::find(order_before.begin(), order_before.end(), id);
    if (at == order_before.end()) return std::nullopt;
    // With a, b, c, d before and b, c deleted, a walk on b goes to d; if d went too, the second
    // loop finds a.
    for (auto after = at + 1; after != order_before.end(); ++after)
        if (held.contains(*after)) return *after;
    for (auto before = at; before != order_before.begin();)
        if (held.contains(*--before)) return *before;
    return std::nullopt;
}

std::vector<std::string> ancestors_of(std::string_view id, const BaseData& tree) {
    std::vector<std::string> above;
    // If a and b name each other as parent, asking for a gives b, a and stops at the second b.
    std::string parent = parent_of(id, tree);
    // A parent named twice would be a loop in a damaged file.
    while (!parent.empty() && find_node(*tree.data, parent) &&
           std::find(above.begin(), above.end(), parent) == above.end()) {
        above.push_back(parent);
        parent = parent_of(above.back(), tree);
    }
    return above;
}

}  // namespace kestrova::models
