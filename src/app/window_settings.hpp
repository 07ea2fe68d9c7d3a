#pragma once
#include "state/program_state.hpp"
#include "window/window_options.hpp"

namespace kestrova::app {

// The main window: the product's title and icon, 1280 × 900 when not maximised,
// opened maximised, resizable, Russian, developer tools only for a product in
// development. Closing asks nothing and downloads are allowed: the window does both.
window::WindowOptions main_window_options(const state::ProgramState& state);

}  // namespace kestrova::app
