/*
 * One optional position, looked up in the tree that the tab bar selects, yields both the counter
 * text and the state of the buttons, so the two cannot disagree.
 */
#include "ui/navigation/position_counter.hpp"

#include <utility>

namespace kestrova::ui {

std::string counter_text(const std::optional<models::SiblingPosition>& position) {
    if (!position) return {};
    // The index counts from 0: index 0 of 5 gives "1 | 5".
    return std::to_string(position->index + 1) + " | " + std::to_string(position->count);
}

PositionCounter::PositionCounter(const RightToolColumn& tools, const TreeTabs& tree_tabs,
                                 const state::Documents& documents)
    : tools_(tools), tree_tabs_(tree_tabs), documents_(documents) {}

void PositionCounter::show(const models::Value& id) {
    const bool on_lesson = tree_tabs_.shown_tab() == "l";
    const models::BaseData& tree = on_lesson ? documents_.lesson : documents_.product_tree;
    std::optional<models::SiblingPosition> position;
    // An id that is no text leaves the position empty, which clears the counter and disables all
    // three buttons.
    if (id.is_text())
        position = on_lesson && lesson_count_ ? lesson_count_(id.as_text())
                                              : models::sibling_position(id.as_text(), tree);
    tools_.counter.text(counter_text(position));
    for (toolkit::Element* button : {&tools_.next_button, &tools_.previous_button, &tools_.up_button})
        button->prop("disable", !position.has_value());
}

void PositionCounter::count_lesson_with(LessonCount count) { lesson_count_ = std::move(count); }

}  // namespace kestrova::ui
