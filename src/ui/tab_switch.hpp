#pragma once
// The switch between the three tabs of the left drawer: the tab's tool column, the
// selection of its tree loaded, and `current_tab`, the tab whose content was last
// shown, written only when the switch has succeeded.
#include "ui/main_page_elements.hpp"

#include <boost/asio/awaitable.hpp>

#include <string>

namespace kestrova::ui {

// Runs on every change of the tab bar's value, whoever made it.
boost::asio::awaitable<void> tabsChange(MainPagePtr ui, std::string tab);

// Sets the tab bar as a handler does. A change made on the server raises no event in
// the page, so the switch is started here, as a task of its own on the loop.
void set_tab(const MainPagePtr& ui, const std::string& tab);

}  // namespace kestrova::ui
