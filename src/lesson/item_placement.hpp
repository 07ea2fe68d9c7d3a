#pragma once
// Where a new lesson item goes: always to the end of a child list, chosen by the
// selection of the lesson tree view.
#include "models/tree_document.hpp"

#include <string>
#include <string_view>

namespace kestrova::lesson {

struct Placement {
    std::string id;                  // the new item's id
    bool selected_silently = false;  // the view's selection becomes the item, raising no event
};

// The first top-level node, the lesson root. A lesson file without any node gets a
// fresh root, so there is always one to add to.
models::Mapping& lesson_root(models::List& top_level);

// Places the item and refreshes the parent references of the whole tree. Nothing or
// a missing item selected, or the lesson root: the end of the root. A folder: the end
// of that folder. Another item: the end of its folder, or, directly under the root,
// the end of the root with the item becoming the selection.
Placement place_new_item(models::BaseData& lesson, std::string_view selection, models::Value item);

}  // namespace kestrova::lesson
