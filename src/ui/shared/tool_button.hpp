#pragma once
// The look shared by the buttons of the tool columns and the colour panel: an
// outlined round small icon button, white inside, its icon and outline in its colour,
// with a tooltip on that colour.
#include "toolkit/element.hpp"

#include <string>

namespace kestrova::ui {

toolkit::Element& add_tool_button(toolkit::Element& column, std::string icon, std::string color = "primary");

// Which side of its button a tooltip shows on: away from the drawer the button is next to.
enum class TooltipSide { right, left };

// A tooltip on the button's own colour.
toolkit::Element& with_tooltip(toolkit::Element& button, std::string text, TooltipSide side = TooltipSide::right);

// Another fill than white (a palette colour); empty: none of its own.
toolkit::Element& with_fill(toolkit::Element& button, const std::string& fill);

// A toggle's look: off, outlined on white with the icon in its colour; on, filled in
// its colour with a white icon.
toolkit::Element& show_pressed(toolkit::Element& button, bool on);

// A rule line between groups of tool buttons.
void add_separator(toolkit::Element& column);

}  // namespace kestrova::ui
