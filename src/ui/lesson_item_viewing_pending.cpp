// Placeholders that do nothing: lesson items are not shown yet. The lesson viewer
// defines these two and this file goes.
#include "ui/lesson_item_viewing.hpp"

namespace kestrova::ui {

void load_lesson_itm(MainPage&, const std::string&) {}

boost::asio::awaitable<void> selectLessonItm(MainPagePtr, models::Value) { co_return; }

}  // namespace kestrova::ui
