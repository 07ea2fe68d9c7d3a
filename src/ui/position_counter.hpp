#pragma once
// Where the current node stands among its siblings, as the counter between the
// previous and next buttons shows it: "3 | 12" for the third of twelve.
#include "models/tree_document.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::ui {

struct SiblingPosition {
    std::size_t index = 0;  // from 0
    std::size_t count = 0;
};

// Nothing when the node is missing from its own sibling list.
std::optional<SiblingPosition> sibling_position(std::string_view id, const models::BaseData& tree);

// "i | n" counting from 1; empty for no position.
std::string counter_text(const std::optional<SiblingPosition>& position);

}  // namespace kestrova::ui
