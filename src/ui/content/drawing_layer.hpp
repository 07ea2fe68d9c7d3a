#pragma once
// The layer over the resource frame that holds the drawing canvas (the sheet) and,
// under it, the drawing kept for what is shown, 1280 × 800 like the frame; the scaling
// script fits them all. It starts hidden; the drawing controls install the pen on the sheet.
#include "toolkit/element.hpp"

namespace kestrova::ui {

struct DrawingLayer {
    static DrawingLayer build(toolkit::Element& area);

    toolkit::Element& layer;
    toolkit::Element& canvas;  // "canvas", the sheet
    toolkit::Element& pinned;  // "pinned_drawing", the drawing kept for what is shown
};

}  // namespace kestrova::ui
