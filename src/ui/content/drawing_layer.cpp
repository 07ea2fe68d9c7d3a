#include "ui/content/drawing_layer.hpp"

namespace kestrova::ui {

DrawingLayer DrawingLayer::build(toolkit::Element& area) {
    // Above the views that come after it and are positioned themselves (the picture).
    auto& layer = area.add("div").style("position: absolute; width: 1280px; height: 800px; z-index: 1");
    // Under the sheet, at its place: the scaling script gives both the same transform.
    auto& pinned = layer.add("canvas")
                       .props({{"id", "pinned_drawing"}, {"width", 1280}, {"height", 800}})
                       .classes("block no-pointer-events")
                       .style("position: absolute; left: 0; top: 0");
    // A block: an inline canvas's line box keeps its unscaled 1280 × 800 and makes the page scroll.
    // Positioned, so that it lies over the kept drawing.
    auto& canvas = layer.add("canvas")
                       .props({{"id", "canvas"}, {"width", 1280}, {"height", 800}})
                       .classes("block")
                       .style("position: relative");
    layer.visible(false);
    return {layer, canvas, pinned};
}

}  // namespace kestrova::ui
