#pragma once
// What the lesson's search reads of each lesson item, taken out of the tree on the
// loop, so the worker that indexes the items touches no tree.
#include "models/value.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::lesson {

struct SearchedItem {
    std::string id;
    std::string label;
    std::string note_url;         // a text item's file as its "url" names it; empty for other kinds
    std::string plain_text_mark;  // the mark of an upload still read as plain text, if any
};

// Every item with an id, parents before their children; of several items with one
// id, the first.
std::vector<SearchedItem> searched_items(const models::List& lesson_nodes);

// The first item with that id; none when the tree lacks it.
std::optional<SearchedItem> searched_item(const models::List& lesson_nodes, std::string_view id);

}  // namespace kestrova::lesson
