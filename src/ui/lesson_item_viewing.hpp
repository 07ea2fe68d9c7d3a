#pragma once
// Lesson item viewing as navigation calls it: the lesson tab's loader and the lesson
// tree's selection handler.
#include "models/value.hpp"
#include "ui/main_page_elements.hpp"

#include <boost/asio/awaitable.hpp>

#include <string>

namespace kestrova::ui {

// Makes the item the lesson tree's current node and shows it; selects it in the
// lesson tree view and sets the counter.
void load_lesson_itm(MainPage& ui, const std::string& id);

// The lesson tree's selection handler: captures into the lesson map, loads the item
// and arranges its restore; a null id re-selects the current item.
boost::asio::awaitable<void> selectLessonItm(MainPagePtr ui, models::Value id);

}  // namespace kestrova::ui
