#pragma once
// The position counter between the previous and next buttons ("3 | 12" for the third
// of twelve siblings), and those buttons and the up button enabled only where the
// current node has a position.
#include "models/tree_moves.hpp"
#include "models/value.hpp"
#include "state/documents.hpp"
#include "ui/main_page/right_tool_column.hpp"
#include "ui/navigation/tree_tabs.hpp"

#include <optional>
#include <string>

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

private:
    const RightToolColumn& tools_;
    const TreeTabs& tree_tabs_;
    const state::Documents& documents_;
};

}  // namespace kestrova::ui
