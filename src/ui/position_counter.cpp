/*
 * Looks a node's id up in the sibling ids that get_cur_list gives, and words the result for
 * display.
 */
#include "ui/position_counter.hpp"

#include "ui/sibling_lists.hpp"

#include <algorithm>

namespace kestrova::ui {

std::optional<SiblingPosition> sibling_position(std::string_view id, const models::BaseData& tree) {
    const auto siblings = get_cur_list(id, tree);
    const auto found = std::find(siblings.begin(), siblings.end(), id);
    if (found == siblings.end()) return std::nullopt;
    // Made only for a found id, so index is below count and count is at least 1.
    return SiblingPosition{static_cast<std::size_t>(found - siblings.begin()), siblings.size()};
}

std::string counter_text(const std::optional<SiblingPosition>& position) {
    if (!position) return {};
    return std::to_string(position->index + 1) + " | " + std::to_string(position->count);
}

}  // namespace kestrova::ui
