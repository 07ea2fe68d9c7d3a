#pragma once
// Whose a kept drawing is: a product resource (by its node id), a lesson item (by its
// id, whatever it shows) or the blank board (no id).
#include <string>
#include <utility>

namespace kestrova::lesson {

struct DrawingOwner {
    enum class Kind { resource, lesson_item, blank_board };
    Kind kind = Kind::blank_board;
    std::string id;  // the node's or the item's id; empty for the blank board

    static DrawingOwner resource(std::string node_id) { return {Kind::resource, std::move(node_id)}; }
    static DrawingOwner lesson_item(std::string item_id) { return {Kind::lesson_item, std::move(item_id)}; }
    static DrawingOwner blank_board() { return {Kind::blank_board, {}}; }
    bool operator==(const DrawingOwner&) const = default;
};

}  // namespace kestrova::lesson
