/*
 * Builds a new root folder node on each call, with null as its parent and an empty child list.
 */
#include "lesson/my_lesson.hpp"

namespace kestrova::lesson {

models::Value my_lesson() {
    return models::Value(models::Mapping{
        {"id", lesson_root_id},
        {"label", "Мой урок"},
        {"url", nullptr},
        {"type", "folder"},
        {"parent", nullptr},
        {"icon", "album"},
        {"children", models::List{}},
    });
}

}  // namespace kestrova::lesson
