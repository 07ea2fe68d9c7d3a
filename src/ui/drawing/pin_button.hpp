#pragma once
// The colour panel's pin button: it keeps the sheet's drawing for what is shown, and
// while a kept drawing is shown it is filled and opens its menu instead, to give the
// drawing back to the sheet or to delete it.
#include "toolkit/element.hpp"

namespace kestrova::ui {

struct PinControls {
    toolkit::Element& button;
    toolkit::Element& menu;  // opened by the server, never by the click itself
    toolkit::Element& unpin;
    toolkit::Element& remove;
};

PinControls add_pin_button(toolkit::Element& column);

}  // namespace kestrova::ui
