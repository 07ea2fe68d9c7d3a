/*
 * Fills a fixed drawer with two groups of buttons, one at the top and one at the bottom, and
 * returns references to the parts that other code works with. Two small helpers build on each
 * other: one gives a tool button the larger size, the other also gives it an element id and a
 * tooltip.
 */
#include "ui/layout/right_tool_column.hpp"

#include "ui/shared/tool_button.hpp"

#include <string>
#include <utility>

namespace kestrova::ui {
namespace {

// The right column's buttons are larger than the other tool buttons.
constexpr const char* right_column_size = "12px";

// Each group is one child of the drawer's column, so justify-between puts the free height between
// the groups and not between single buttons.
toolkit::Element& add_button_column(toolkit::Element& parent) {
    return parent.add("div").classes("column no-wrap items-center").style("gap: 8px");
}

toolkit::Element& add_large_button(toolkit::Element& column, const char* icon, const char* color = "primary") {
    return add_tool_button(column, icon, color).prop("size", right_column_size);
}

// A button the presenter keys press: the key script finds it by its element id.
toolkit::Element& add_keyed_button(toolkit::Element& column, const char* icon, const char* id, std::string tooltip) {
    // The tooltip opens to the left because the drawer stands at the right edge of the page.
    return with_tooltip(add_large_button(column, icon).prop("id", id), std::move(tooltip), TooltipSide::left);
}

}  // namespace

RightToolColumn RightToolColumn::build(toolkit::Element& layout) {
    // Desktop behavior keeps the drawer beside the content in a narrow window too, where Quasar
    // would otherwise turn it into an overlay.
    auto& drawer =
        layout.add("q-drawer")
            .props(
                {{"side", "right"}, {"modelValue", true}, {"behavior", "desktop"}, {"bordered", true}, {"width", 56}})
            .classes("bg-secondary q-pa-sm");
    auto& column = drawer.add("div").classes("column no-wrap justify-between items-center full-height");
    auto& top = add_button_column(column);
    auto& full_screen =
        add_keyed_button(top, "fullscreen", "full_screen_button", "Полный экран (F5, F11; выход — Esc)");
    auto& bottom = add_button_column(column);
    auto& paint = add_large_button(bottom, "brush", "red");
    auto& bookmark = add_large_button(bottom, "turned_in", "green");
    auto& previous = add_keyed_button(bottom, "keyboard_arrow_up", "previous_button",
                                      "Предыдущий ресурс (Page Up, ←; первый — Home)");
    // "999 | 999" on one line in the column: a little smaller, with narrower gaps.
    auto& counter = bottom.add("div")
                        .classes("text-center")
                        .style("font-size: 0.7rem; color: #3874c8; white-space: nowrap; word-spacing: -0.15em");
    auto& next = add_keyed_button(bottom, "keyboard_arrow_down", "next_button",
                                  "Следующий ресурс (Page Down, →; последний — End)");
    auto& up = with_fill(add_large_button(bottom, "reply"), "");
    // The order has to match the struct's members: they are all Element references, so two swapped
    // ones would still compile and give callers the wrong button.
    return {full_screen, paint, bookmark, previous, counter, next, up};
}

}  // namespace kestrova::ui
