/*
 * Turns a node's place among its siblings into the counter text and the state of the three
 * movement buttons.
 */
#include "ui/navigation/position_counter.hpp"

namespace kestrova::ui {

std::string counter_text(const std::optional<models::SiblingPosition>& position) {
    if (!position) return {};
    // The stored index counts from 0: index 2 of 12 siblings reads "3 | 12".
    return std::to_string(position->index + 1) + " | " + std::to_string(position->count);
}

PositionCounter::PositionCounter(const RightToolColumn& tools, const TreeTabs& tree_tabs,
                                 const state::Documents& documents)
    : tools_(tools), tree_tabs_(tree_tabs), documents_(documents) {}

void PositionCounter::show(const models::Value& id) {
    const models::BaseData& tree = tree_tabs_.shown_tab() == "l" ? documents_.lesson : documents_.product_tree;
    // An id that is not text has no position, which empties the counter and disables the buttons.
    const auto position = id.is_text() ? models::sibling_position(id.as_text(), tree) : std::nullopt;
    tools_.counter.text(counter_text(position));
    for (toolkit::Element* button : {&tools_.next_button, &tools_.previous_button, &tools_.up_button})
        button->prop("disable", !position.has_value());
}

}  // namespace kestrova::ui
