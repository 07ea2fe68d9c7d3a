#pragma once
// The pen of the drawing overlay. Drawing itself happens in the page, in a script
// installed on the canvas; the server keeps the pen and sends a new script when it
// changes.
#include "toolkit/json.hpp"
#include "toolkit/page.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace kestrova::ui {

// Widths outside this range are taken as its nearest end.
inline constexpr int min_pen_width = 1;
inline constexpr int max_pen_width = 100;
// The eraser's width whatever the knob shows.
inline constexpr int eraser_width = 20;

struct Pen {
    std::string color = "red";   // a CSS colour
    std::string tool = "brush";  // "brush" or "eraser"
    int width = 5;               // in canvas pixels
};

// Installs the drawing script on the canvas with this pen, replacing the last. A
// colour that is no plausible CSS colour text installs nothing.
void install_pen(toolkit::Page& page, const Pen& pen);

// A colour name, "#" and 3, 4, 6 or 8 hex digits, or an rgb()/rgba()/hsl()/hsla() form
// of digits and separators: nothing that could leave a style declaration or a script.
[[nodiscard]] bool is_css_color(std::string_view text);
// A knob's value as a whole width in range; nothing for a value that is not a number.
[[nodiscard]] std::optional<int> whole_width(const toolkit::Json& value);
// The width in range.
[[nodiscard]] int pen_width_in_range(int width);

}  // namespace kestrova::ui
