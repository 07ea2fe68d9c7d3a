#pragma once
// How the content is presented in front of a class: full screen, the left drawer
// shown or hidden, a picture alone on the screen, and the picture's zoom.
#include "ui/main_page_elements.hpp"

namespace kestrova::ui {

// The right tool column's full-screen button: in and out of full screen.
void fullscreen(MainPage& ui);
// The drawer toggle: hides or shows the left drawer with its tool columns.
void left_toggle(MainPage& ui);
// Scales the resource frame again to the space it now has.
void hdf(MainPage& ui);
// The picture's full-screen button.
void fullscreen_image(MainPage& ui);
// The zoom slider: the picture is shown value pixels wide from now on.
void zoom_image(MainPage& ui, double value);

}  // namespace kestrova::ui
