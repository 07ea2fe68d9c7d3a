#pragma once
// The siblings of a node: the ids that share its parent, in the tree's order.
#include "models/tree_document.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace kestrova::ui {

// The child ids of the node's parent; for a top-level node, or an id the tree does
// not hold, the ids of the top-level nodes. Empty when the parent it names is not
// in the tree or has no child list.
std::vector<std::string> get_cur_list(std::string_view id, const models::BaseData& tree);

// The node's parent as its "parent" field names it; empty for a top-level node.
std::string parent_of(std::string_view id, const models::BaseData& tree);

}  // namespace kestrova::ui
