#pragma once
// What the product tree's expand/collapse-all button opens, and what its filter opens.
#include "models/value.hpp"
#include "toolkit/json.hpp"

#include <cstddef>
#include <string_view>

namespace kestrova::ui {

// More open nodes than this and the button collapses all.
inline constexpr std::size_t fold_threshold = 3;

// The expanded keys after a press: none when more than fold_threshold are open, else
// the id of every node of the list, leaves included.
toolkit::Json fold_or_unfold(const toolkit::Json& expanded, const models::List& nodes);

// The expanded keys that show every node the filter text may match: the nodes above
// each, in tree order.
toolkit::Json opened_for_filter(const models::ListPtr& nodes, std::string_view text);

// The expanded keys from before the filter, with the nodes above the selected one
// added, so that a node chosen while filtering stays in sight.
toolkit::Json expanded_after_filter(const toolkit::Json& before, const models::ListPtr& nodes,
                                    const toolkit::Json& selected);

}  // namespace kestrova::ui
