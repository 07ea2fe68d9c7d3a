#pragma once
// The position counter between the previous and next buttons ("3 | 12" for the third
// of twelve siblings), and those buttons and the up button enabled only where the
// current node has a position.
#include "models/tree_moves.hpp"
#include "models/value.hpp"
#include "state/documents.hpp"
#include "ui/layout/right_tool_column.hpp"
#include "ui/navigation/tree_tabs.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::ui {

// "i | n" counting from 1; empty for no position.
std::string counter_text(const std::optional<models::SiblingPosition>& position);

class PositionCounter {
public:
    PositionCounter(const RightToolColumn& tools, const TreeTabs& tree_tabs, const state::Documents& documents);
    PositionCounter(const PositionCounter&) = delete;
    PositionCounter& operator=(const PositionCounter&) = delete;

    // Shows the node's position and enables or disables the three buttons together.
    // Counts in the lesson tree on the lesson tab, else in the product tree,
    // bookmarks included.
    void show(const models::Value& id);

    // While set, the lesson tab counts a node's place in what it says (the whole
    // lesson while it is given) instead of among its siblings.
    using LessonCount = std::function<std::optional<models::SiblingPosition>(std::string_view id)>;
    void count_lesson_with(LessonCount count);

private:
    const RightToolColumn& tools_;
    const TreeTabs& tree_tabs_;
    const state::Documents& documents_;
    LessonCount lesson_count_;
};

}  // namespace kestrova::ui
