#pragma once
// The page "/", built anew for every load; the process-wide state outlives it.
#include "app/app_state.hpp"
#include "ui/toolkit/page.hpp"

#include <boost/asio/awaitable.hpp>

namespace kestrova::ui {

boost::asio::awaitable<void> start_ui(toolkit::Page& page, app::AppState& state);

}  // namespace kestrova::ui
