#include "ui/tree_filter.hpp"

#include "ui/toolkit/tree_view.hpp"

namespace kestrova::ui {
namespace {

// Off: outlined on white, the icon in the primary colour. On: filled in the primary
// colour, the icon white.
void show_filter_on(toolkit::Element& button, bool on) {
    button.prop("color", "primary").prop("outline", !on);
    if (on) button.remove_classes("bg-white");
    else button.classes("bg-white");
}

}  // namespace

void view_filter(MainPage& ui) {
    const bool shown = ui.base_filter->visible();
    if (shown) {
        toolkit::tree_filter(*ui.baseTree, "");
        ui.base_filter->prop("modelValue", "");
    }
    show_filter_on(*ui.btn_filter, !shown);
    ui.base_filter->visible(!shown);
}

void filter_baseTree(MainPage& ui, std::string text) { toolkit::tree_filter(*ui.baseTree, std::move(text)); }

}  // namespace kestrova::ui
