#pragma once
// One step up or down for a node of a forest. A step is more than a swap: a node
// that meets a container neighbour goes into it, and the first or last node of a
// container steps out into the container's own parent.
#include "models/value.hpp"

#include <string_view>

namespace kestrova::lesson {

enum class MoveDirection { up, down };

// The types whose nodes take a moving node in (product tree types among them).
bool is_container_type(const models::Value& type);

// Moves the node with that id one step; false when there is no such node or the step
// has nowhere to go. The lesson root never gives up its children.
bool move_node(models::List& top_level, std::string_view id, MoveDirection direction);

}  // namespace kestrova::lesson
