#include "ui/presentation/presentation.hpp"

#include "ui/shared/body_backdrop.hpp"
#include "ui/shared/page_scripts.hpp"

#include <string>

namespace kestrova::ui {
namespace {

// Long enough for the drawer's and the header's transitions to end.
constexpr double rescale_delay_seconds = 0.5;

}  // namespace

Presentation::Presentation(toolkit::Page& page, const state::RunSettings& run, const state::Documents& documents,
                           state::ProgramFlags& flags, const PresentedRegions& regions, const RightToolColumn& tools)
    : page_(page), run_(run), documents_(documents), flags_(flags), regions_(regions) {
    // The page opens the drawer itself wherever it fits beside the frame, and says so;
    // until then it is closed with its tool columns, as it starts where it would lie
    // over the page.
    flags.drawer_shown = false;
    regions.tool_columns.holder.visible(false);
    regions.tree_tabs.drawer.on("update:modelValue", [this](toolkit::EventArgs event) { follow_drawer(event.flag()); });
    tools.full_screen_button.on("click", [this](toolkit::EventArgs) { toggle_full_screen(); });
    regions.drawer_toggle.button.on("click", [this](toolkit::EventArgs) { toggle_drawer(); });
    regions.views.picture_full_screen_button.on("click", [this](toolkit::EventArgs) { toggle_picture_full_screen(); });
    page.run_js(std::string(scripts::presenter_keys_js));
}

void Presentation::rescale_later() {
    page_.timer(rescale_delay_seconds, [&page = page_]() -> boost::asio::awaitable<void> {
        rescale_frame(page);
        co_return;
    });
}

void Presentation::show_drawer(bool shown) {
    regions_.tree_tabs.drawer.prop("modelValue", shown);
    regions_.tool_columns.holder.visible(shown);
}

void Presentation::toggle_full_screen() {
    // Set to the flag's side rather than toggled: a window that left full screen by
    // itself (the page's own Escape) then comes back in step with the layout.
    if (run_.set_window_full_screen) run_.set_window_full_screen(!flags_.full_screen);
    const std::string backdrop = body_backdrop_style(documents_.product.color());
    if (flags_.full_screen) {
        regions_.header.header.visible(true);
        if (flags_.drawer_shown) show_drawer(true);
        page_.run_js(std::string(scripts::full_off_js));
        regions_.drawer_toggle.corner.visible(true);
        page_.body_style(backdrop);
    } else {
        regions_.header.header.visible(false);
        show_drawer(false);
        // The backdrop goes before the resource's colour is put on: taking the
        // "background" shorthand off would take that colour with it.
        page_.remove_body_style(backdrop);
        page_.run_js(std::string(scripts::full_on_js));
        regions_.drawer_toggle.corner.visible(false);
    }
    flags_.full_screen = !flags_.full_screen;
    if (regions_.views.frame_holder.visible()) rescale_later();
}

void Presentation::toggle_drawer() {
    show_drawer(!flags_.drawer_shown);
    rescale_later();
    flags_.drawer_shown = !flags_.drawer_shown;
}

void Presentation::follow_drawer(bool shown) {
    // Full screen keeps the drawer closed: the window grown past the width for the
    // drawer beside the frame makes the page open it again.
    if (flags_.full_screen) {
        if (shown) show_drawer(false);
        return;
    }
    regions_.tool_columns.holder.visible(shown);
    flags_.drawer_shown = shown;
}

void Presentation::toggle_picture_full_screen() {
    page_.run_js(std::string(flags_.picture_full_screen ? scripts::full_off_js : scripts::picture_full_screen_js));
    flags_.picture_full_screen = !flags_.picture_full_screen;
}

}  // namespace kestrova::ui
