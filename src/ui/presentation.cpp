#include "ui/presentation.hpp"

#include "ui/body_backdrop.hpp"
#include "ui/content_view.hpp"
#include "ui/page_scripts.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace kestrova::ui {
namespace {

// Long enough for the drawer's and the header's transitions to end.
constexpr double rescale_delay_seconds = 0.5;

void rescale_later(MainPage& ui) {
    ui.page.timer(rescale_delay_seconds, [self = ui.shared_from_this()]() -> boost::asio::awaitable<void> {
        hdf(*self);
        co_return;
    });
}

void show_drawer(MainPage& ui, bool shown) {
    ui.left_drawer->prop("modelValue", shown);
    ui.tabs_panel->visible(shown);
}

}  // namespace

void fullscreen(MainPage& ui) {
    app::AppState& state = ui.state;
    UiData& flags = state.data_ui;
    // Set to the flag's side rather than toggled: a window that left full screen by
    // itself (the page's own Escape) then comes back in step with the layout.
    if (state.set_window_full_screen) state.set_window_full_screen(!flags.is_full_screen);
    if (flags.is_full_screen) {
        ui.main_header->visible(true);
        if (flags.is_left_drawer_visible) show_drawer(ui, true);
        ui.page.run_js(std::string(scripts::full_off_js));
        ui.toggle_btn->visible(true);
        ui.page.body_style(body_backdrop_style(state.product.color()));
    } else {
        ui.main_header->visible(false);
        show_drawer(ui, false);
        // The backdrop goes before the resource's colour is put on: taking the
        // "background" shorthand off would take that colour with it.
        ui.page.remove_body_style(body_backdrop_style(state.product.color()));
        ui.page.run_js(std::string(scripts::full_on_js));
        ui.toggle_btn->visible(false);
    }
    flags.is_full_screen = !flags.is_full_screen;
    if (ui.htmlB->visible()) rescale_later(ui);
}

void left_toggle(MainPage& ui) {
    UiData& flags = ui.state.data_ui;
    show_drawer(ui, !flags.is_left_drawer_visible);
    rescale_later(ui);
    flags.is_left_drawer_visible = !flags.is_left_drawer_visible;
}

void hdf(MainPage& ui) { ui.page.run_js(std::string(resizeJS())); }

void fullscreen_image(MainPage& ui) {
    UiData& flags = ui.state.data_ui;
    ui.page.run_js(std::string(flags.is_image_fullscreen ? scripts::full_off_js : scripts::picture_full_screen_js));
    flags.is_image_fullscreen = !flags.is_image_fullscreen;
}

void zoom_image(MainPage& ui, double value) {
    // The slider's own range, whole pixels: a value from elsewhere cannot make the
    // picture vanish or grow without bound.
    if (!std::isfinite(value)) return;
    const auto width = static_cast<int>(std::clamp(value, 100.0, 1200.0));
    ui.imageB->style("width: " + std::to_string(width) + "px");
}

}  // namespace kestrova::ui
