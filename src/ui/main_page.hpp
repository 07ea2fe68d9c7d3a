#pragma once
// The page "/", built anew for every load; the process-wide state outlives it.
#include "app/app_state.hpp"
#include "ui/main_page_elements.hpp"
#include "ui/toolkit/page.hpp"

#include <boost/asio/awaitable.hpp>

namespace kestrova::ui {

// Builds the whole page and returns its element registry. Throws when the product
// tree has no node to show.
MainPagePtr build_main_page(toolkit::Page& page, app::AppState& state);

// The builder of "/".
boost::asio::awaitable<void> start_ui(toolkit::Page& page, app::AppState& state);

}  // namespace kestrova::ui
