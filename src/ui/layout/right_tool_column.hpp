#pragma once
// The column of tool buttons in the right-hand drawer: full screen at the top; the
// paint and bookmark buttons, previous, the position counter, next and up at the
// bottom. The parts that act on the buttons connect their clicks.
#include "toolkit/element.hpp"

namespace kestrova::ui {

struct RightToolColumn {
    static RightToolColumn build(toolkit::Element& layout);

    toolkit::Element& full_screen_button;
    toolkit::Element& paint_button;
    toolkit::Element& bookmark_button;
    toolkit::Element& previous_button;
    toolkit::Element& counter;  // "3 | 12"
    toolkit::Element& next_button;
    toolkit::Element& up_button;
};

}  // namespace kestrova::ui
