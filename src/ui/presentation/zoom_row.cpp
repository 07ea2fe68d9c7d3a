/*
 * Pins a slider to the bottom of the content and turns its value into the picture's width in
 * pixels. A page binding copies the picture's visibility onto the row, so code that shows or hides
 * the picture need not know of the row.
 */
#include "ui/presentation/zoom_row.hpp"

#include "toolkit/page.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace kestrova::ui {
namespace {

ZoomRowElements build_zoom_row(toolkit::Element& content) {
    auto& row = content.add("q-page-sticky").props({{"position", "bottom"}, {"offset", {0, 15}}});
    auto& slider = row.add("div")
                       .classes("row no-wrap items-center")
                       .style("gap: 16px")
                       .add("q-slider")
                       .props({{"modelValue", 800}, {"min", 100}, {"max", 1200}})
                       .style("width: 500px");
    // Shown with a picture only.
    row.visible(false).made_at_first_show();
    return {row, slider};
}

}  // namespace

ZoomRow::ZoomRow(toolkit::Element& content, const ContentViews& views)
    : ZoomRowElements(build_zoom_row(content)), picture_(views.picture) {
    // The handler calls zoom through this, so the object has to stay alive while the slider can
    // still send events.
    slider.on("update:modelValue", [this](toolkit::EventArgs event) {
                  const toolkit::Json value = event.value();
                  if (value.is_number()) zoom(value.get<double>());
              });
    toolkit::Element* picture = &picture_;
    toolkit::Element* zoom_row = &row;
    content.page().bind([picture] { return toolkit::Json(picture->visible()); },
                        [zoom_row](const toolkit::Json& shown) { zoom_row->visible(shown.get<bool>()); });
}

void ZoomRow::zoom(double value) {
    // The slider's own range, whole pixels: a value from elsewhere cannot make the
    // picture vanish or grow without bound.
    if (!std::isfinite(value)) return;
    // Clamped before the cast, so the conversion to int stays in range: 350.7 gives 350, 5000
    // gives 1200.
    const auto width = static_cast<int>(std::clamp(value, 100.0, 1200.0));
    picture_.style("width: " + std::to_string(width) + "px");
}

}  // namespace kestrova::ui
