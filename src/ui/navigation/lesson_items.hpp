#pragma once
// Lesson items as the navigator shows them: the lesson tab's loader and the lesson
// tree's selection handler. The lesson viewer is the part that implements them.
#include "models/value.hpp"

#include <boost/asio/awaitable.hpp>

#include <string>

namespace kestrova::ui {

class LessonItems {
public:
    virtual ~LessonItems() = default;

    // Makes the item the lesson tree's current node and shows it; selects it in the
    // lesson tree view and sets the counter.
    virtual void load(const std::string& id) = 0;

    // The lesson tree's selection handler: captures into the lesson map, loads the
    // item and arranges its restore; a null id re-selects the current item.
    virtual boost::asio::awaitable<void> select(models::Value id) = 0;

    // The lesson tree lost or got back items: an item shown that is no longer in it is
    // cleared from the central area (its counter and titles too), one brought back is
    // shown again, and a folder shown gets its cards anew.
    virtual void show_changed_lesson() = 0;
};

}  // namespace kestrova::ui
