// Not built yet: the buttons are wired to these and do nothing until then.
#include "ui/bookmarks.hpp"

namespace kestrova::ui {

bool add_bookmark(MainPage&) { return false; }
bool del_bookmark(MainPage&) { return false; }
void clear_bookmarks(MainPage&) {}
void itmtree_set_icon(models::List&, const models::Value&, std::string_view, bool) {}
void clear_icon(models::List&, std::string_view) {}

}  // namespace kestrova::ui
