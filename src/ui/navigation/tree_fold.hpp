#pragma once
// What the product tree's expand/collapse-all button opens.
#include "models/value.hpp"
#include "ui/toolkit/json.hpp"

#include <cstddef>

namespace kestrova::ui {

// More open nodes than this and the button collapses all.
inline constexpr std::size_t fold_threshold = 3;

// The expanded keys after a press: none when more than fold_threshold are open, else
// the id of every node of the list, leaves included.
toolkit::Json fold_or_unfold(const toolkit::Json& expanded, const models::List& nodes);

}  // namespace kestrova::ui
