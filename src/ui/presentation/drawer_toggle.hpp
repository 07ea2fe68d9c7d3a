#pragma once
// The button in the bottom-left corner that hides and shows the left drawer.
#include "toolkit/element.hpp"

namespace kestrova::ui {

struct DrawerToggle {
    static DrawerToggle build(toolkit::Element& content);

    toolkit::Element& corner;  // hidden in full screen
    toolkit::Element& button;
};

}  // namespace kestrova::ui
