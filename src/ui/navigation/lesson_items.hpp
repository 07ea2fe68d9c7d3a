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
};

}  // namespace kestrova::ui
