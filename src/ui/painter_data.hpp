#pragma once
// The drawing settings; the drawing itself lives only in the page's canvas.
#include <string>

namespace kestrova::ui {

struct PainterData {
    std::string p_color = "red";   // a CSS colour
    std::string p_tool = "brush";  // "brush" or "eraser"
    int p_size = 5;                // line width in canvas pixels
    bool is_bg_canvas = false;     // the canvas has its white background
    bool is_pointer_canvas = false;  // pointer input passes through to the resource
};

}  // namespace kestrova::ui
