// Not built yet: the buttons are wired to these and do nothing until then.
#include "ui/presentation.hpp"

namespace kestrova::ui {

void fullscreen(MainPage&) {}
void left_toggle(MainPage&) {}
void hdf(MainPage&) {}
void fullscreen_image(MainPage&) {}
void zoom_image(MainPage&, int) {}

}  // namespace kestrova::ui
