/*
 * Fills the main window's options from the program state and fixed values, doing nothing else.
 */
#include "app/window_settings.hpp"

namespace kestrova::app {

window::WindowOptions main_window_options(const state::ProgramState& state) {
    // Options not assigned below keep the defaults WindowOptions gives them.
    window::WindowOptions options;
    options.title = state.run.main_title;
    options.url = state.run.main_url();
    options.icon_path = state.run.icon_path;
    options.width = 1280;
    options.height = 900;
    options.maximized = true;
    options.resizable = true;
    options.developer_tools = state.documents.product.dev();
    options.language = "ru";
    return options;
}

}  // namespace kestrova::app
