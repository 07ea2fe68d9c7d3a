// Not built yet: the buttons are wired to these and do nothing until then.
#include "ui/drawing_overlay.hpp"

namespace kestrova::ui {

void setEraser(MainPage&, const std::string&, const std::string&, int) {}
void getColor(MainPage&, const std::string&) {}
void setSizePainter(MainPage&, int) {}
void view_paint(MainPage&) {}
void setBgCanvas(MainPage&) {}
void setCanvasPointer(MainPage&) {}
void clear_paint(MainPage&) {}

}  // namespace kestrova::ui
