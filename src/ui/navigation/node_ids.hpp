#pragma once
// Node ids as the tree views report them and as they are sent to them.
#include "models/value.hpp"
#include "toolkit/json.hpp"

namespace kestrova::ui {

// What a tree view reports as its selection, as a node id: a text, or null for no
// selection. Throws for anything else.
models::Value node_id_of(const toolkit::Json& reported);

// A node id for a tree view: its text, or null for anything else.
toolkit::Json json_of(const models::Value& id);

}  // namespace kestrova::ui
