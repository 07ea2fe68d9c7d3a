/*
 * Resolves the view's selection to a target node, falling back to the lesson root, appends the new
 * item there and then refreshes the parent references.
 */
#include "lesson/item_placement.hpp"

#include "lesson/lesson_tree.hpp"
#include "lesson/my_lesson.hpp"

namespace kestrova::lesson {

models::Mapping& lesson_root(models::List& top_level) {
    // Only the front node is examined. When it is not a mapping, the fresh root goes in before it
    // and the old front node stays as the second.
    if (top_level.empty() || !top_level.front().is_mapping()) top_level.insert(top_level.begin(), my_lesson());
    return top_level.front().mapping();
}

Placement place_new_item(models::BaseData& lesson, std::string_view selection, models::Value item) {
    models::List& top_level = *lesson.data;
    // The id is taken out now because the item is moved into the tree below.
    Placement placement{std::string(id_of(item))};
    models::Mapping* target = nullptr;
    if (models::Mapping* selected = selection.empty() ? nullptr : find_item(top_level, selection)) {
        const models::Value type = selected->get("type");
        if (type.is_text() && type.as_text() == "folder") {
            target = selected;
        } else {
            const models::Value parent = lesson.id_par_dict().get(selection);
            models::Mapping* holder = parent.is_text() ? find_item(top_level, parent.as_text()) : nullptr;
            // A parent that is missing or cannot be found is treated like the root: target stays
            // null and the item goes to the end of the root.
            if (holder && id_of(*holder) != lesson_root_id) target = holder;
            else placement.selected_silently = true;
        }
    }
    append_child(target ? *target : lesson_root(top_level), std::move(item));
    refresh_parent_references(top_level);
    return placement;
}

}  // namespace kestrova::lesson
