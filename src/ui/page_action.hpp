#pragma once
// An event handler that runs a plain action of the main page to its end. The page's
// registry and the action are copied into the handler's coroutine, so the handler
// holds them however long the element that called it lives.
#include "ui/main_page_elements.hpp"
#include "ui/toolkit/element.hpp"

#include <boost/asio/awaitable.hpp>

namespace kestrova::ui {

using PageAction = void (*)(MainPage&);

inline boost::asio::awaitable<void> run_page_action(MainPagePtr ui, PageAction action) {
    action(*ui);
    co_return;
}

inline toolkit::EventHandler page_action(MainPagePtr ui, PageAction action) {
    return [ui = std::move(ui), action](toolkit::EventArgs) { return run_page_action(ui, action); };
}

}  // namespace kestrova::ui
