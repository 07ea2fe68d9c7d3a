#pragma once
// The drawing overlay over the resource frame. Drawing itself happens in the page, in
// a script installed on the canvas; the server keeps the settings and sends a new
// script when one changes.
#include "ui/main_page_elements.hpp"

#include <string>

namespace kestrova::ui {

// Installs the drawing script on the canvas with these settings, replacing the last.
void setEraser(MainPage& ui, const std::string& color, const std::string& tool, int width);
// A colour (a CSS colour text) or "eraser".
void getColor(MainPage& ui, const std::string& value);
// The size knob's value.
void setSizePainter(MainPage& ui, int value);
// The paint button: the overlay and the colour panel on or off.
void view_paint(MainPage& ui);
// The white background of the canvas on or off.
void setBgCanvas(MainPage& ui);
// Pointer input through the canvas to the resource page, or caught by it again.
void setCanvasPointer(MainPage& ui);
// Every pixel of the drawing becomes transparent.
void clear_paint(MainPage& ui);

}  // namespace kestrova::ui
