/*
 * Builds round outlined tool buttons and changes their look through props and CSS classes. The
 * helpers that take a button return that same button, so calls can be chained. The bg-white class
 * set at creation is what with_fill removes and show_pressed switches, and with_tooltip reads the
 * colour prop.
 */
#include "ui/shared/tool_button.hpp"

namespace kestrova::ui {

toolkit::Element& add_tool_button(toolkit::Element& column, std::string icon, std::string color) {
    return column.add("q-btn")
        .props({{"round", true},
                {"outline", true},
                {"icon", std::move(icon)},
                {"color", std::move(color)},
                {"size", "sm"}})
        .classes("self-center bg-white");
}

toolkit::Element& with_tooltip(toolkit::Element& button, std::string text, TooltipSide side) {
    // Read when the tooltip is added, so a later change of the button's colour does not reach it.
    const std::string color = toolkit::text_of(button.prop("color"));
    const bool right = side == TooltipSide::right;
    // Beside the button, so it covers neither its neighbours nor the drawer.
    button.add("q-tooltip")
        .props({{"anchor", right ? "center right" : "center left"},
                {"self", right ? "center left" : "center right"},
                {"offset", {8, 0}}})
        .classes("bg-" + (color.empty() ? std::string("primary") : color))
        .text(std::move(text));
    return button;
}

toolkit::Element& with_fill(toolkit::Element& button, const std::string& fill) {
    button.remove_classes("bg-white");
    // An empty fill leaves the button with neither white nor a replacement.
    if (!fill.empty()) button.classes("bg-" + fill);
    return button;
}

toolkit::Element& show_pressed(toolkit::Element& button, bool on) {
    button.prop("outline", !on);
    // Without the outline the colour prop paints the background, and bg-white would compete with
    // it.
    if (on) button.remove_classes("bg-white");
    else button.classes("bg-white");
    return button;
}

void add_separator(toolkit::Element& column) { column.add("q-separator").classes("full-width"); }

}  // namespace kestrova::ui
