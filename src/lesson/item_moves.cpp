#include "lesson/item_moves.hpp"

#include "lesson/lesson_tree.hpp"
#include "lesson/my_lesson.hpp"

#include <algorithm>
#include <array>

namespace kestrova::lesson {
namespace {

using models::List;
using models::Value;

constexpr std::array<std::string_view, 8> container_types{"lesson", "compendium", "table",  "obj3d",
                                                          "model",  "hiden",      "folder", "build"};

Value type_of(const Value& node) { return node.is_mapping() ? node.mapping().get("type") : Value(); }

bool has_children(const Value& node) {
    const List* children = node.is_mapping() ? children_of(node.mapping()) : nullptr;
    return children && !children->empty();
}

bool is_container(const Value& node) { return is_container_type(type_of(node)); }

// Moving down at the top level passes a folder by.
bool taken_in_at_top_level_below(const Value& node) {
    const Value type = type_of(node);
    return is_container_type(type) && type.as_text() != "folder";
}

// Inside a container a neighbour with children takes the node in, whatever its type.
bool taken_in_inside(const Value& node) { return has_children(node) || is_container(node); }

void insert_at(List& list, std::size_t position, Value item) {
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(position), std::move(item));
}

// The node at i is not the first of its list.
void step_up(List& list, std::size_t i, bool taken_in) {
    Value item = take_child(list, i);
    Value& previous = list[i - 1];
    if (taken_in) append_child(previous.mapping(), std::move(item));
    else insert_at(list, i - 1, std::move(item));
}

// The node at i is not the last of its list; its next neighbour moves to i.
void step_down(List& list, std::size_t i, bool at_top_level) {
    Value item = take_child(list, i);
    Value& next = list[i];
    if (at_top_level && taken_in_at_top_level_below(next)) append_child(next.mapping(), std::move(item));
    else if (!at_top_level && taken_in_inside(next)) insert_first_child(next.mapping(), std::move(item));
    else insert_at(list, i + 1, std::move(item));
}

// The first node of a container moves out, before the container; at the top level
// it goes into a container just above, or two places up.
void leave_upwards(Value item, List& outer, std::size_t container_at, bool outer_is_top_level) {
    if (!outer_is_top_level || container_at == 0) {
        insert_at(outer, container_at, std::move(item));
        return;
    }
    Value& above = outer[container_at - 1];
    if (is_container(above)) append_child(above.mapping(), std::move(item));
    else insert_at(outer, container_at - 1, std::move(item));
}

// The last node of a container moves out, after the container. Inside a parent, a
// first container's node goes into the container's next sibling when that has
// children, else to the end of the parent.
void leave_downwards(Value item, List& outer, std::size_t container_at, bool outer_is_top_level) {
    if (outer_is_top_level || container_at > 0) {
        insert_at(outer, container_at + 1, std::move(item));
        return;
    }
    if (outer.size() > 1 && has_children(outer[1])) insert_first_child(outer[1].mapping(), std::move(item));
    else outer.push_back(std::move(item));
}

}  // namespace

bool is_container_type(const Value& type) {
    return type.is_text() &&
           std::find(container_types.begin(), container_types.end(), type.as_text()) != container_types.end();
}

bool move_node(List& top_level, std::string_view id, MoveDirection direction) {
    const auto at = locate_node(top_level, id);
    if (!at) return false;
    List& list = *at->item.list;
    const std::size_t i = at->item.index;
    const bool up = direction == MoveDirection::up;
    const bool at_top_level = at->parent == nullptr;

    if (up && i > 0) {
        step_up(list, i, at_top_level ? is_container(list[i - 1]) : taken_in_inside(list[i - 1]));
        return true;
    }
    if (!up && i + 1 < list.size()) {
        step_down(list, i, at_top_level);
        return true;
    }
    if (at_top_level || id_of(*at->parent) == lesson_root_id) return false;

    Value item = take_child(list, i);
    List& outer = *at->parent_place.list;
    const bool outer_is_top_level = at->grandparent == nullptr;
    if (up) leave_upwards(std::move(item), outer, at->parent_place.index, outer_is_top_level);
    else leave_downwards(std::move(item), outer, at->parent_place.index, outer_is_top_level);
    return true;
}

}  // namespace kestrova::lesson
