#pragma once
// The layer over the resource frame that holds the drawing canvas, 1280 × 800 like
// the frame; the scaling script fits both. It starts hidden; the drawing controls
// install the pen on its canvas.
#include "toolkit/element.hpp"

namespace kestrova::ui {

struct DrawingLayer {
    static DrawingLayer build(toolkit::Element& area);

    toolkit::Element& layer;
    toolkit::Element& canvas;  // "canvas"
};

}  // namespace kestrova::ui
