#pragma once
// The drawing overlay over the resource frame. Drawing itself happens in the page, in
// a script installed on the canvas; the server keeps the settings and sends a new
// script when one changes.
#include "ui/main_page_elements.hpp"
#include "ui/toolkit/json.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace kestrova::ui {

// Widths outside this range are taken as its nearest end.
inline constexpr int min_paint_width = 1;
inline constexpr int max_paint_width = 100;
// The eraser's width whatever the knob shows.
inline constexpr int eraser_width = 20;

// Installs the drawing script on the canvas with these settings, replacing the last.
// A colour that is no plausible CSS colour text installs nothing.
void setEraser(MainPage& ui, const std::string& color, const std::string& tool, int width);
// A colour (a CSS colour text) or "eraser"; anything else is ignored.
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

// The overlay and the colour panel hidden, the paint button in its off look; the
// drawing stays in the canvas.
void hide_overlay(MainPage& ui);

// A colour name, "#" and 3, 4, 6 or 8 hex digits, or an rgb()/rgba()/hsl()/hsla() form
// of digits and separators: nothing that could leave a style declaration or a script.
[[nodiscard]] bool is_css_color(std::string_view text);
// A knob's value as a whole width in range; nothing for a value that is not a number.
[[nodiscard]] std::optional<int> whole_width(const toolkit::Json& value);

}  // namespace kestrova::ui
