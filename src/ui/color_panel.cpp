// The colour panel of the drawing overlay: pass-through, width, colours, eraser,
// background and clear.
#include "ui/drawing_overlay.hpp"
#include "ui/main_page_regions.hpp"
#include "ui/page_action.hpp"
#include "ui/tool_button.hpp"

namespace kestrova::ui {

void build_color_panel(MainPage& ui, toolkit::Element& content) {
    ui.color_panel = &content.add("q-page-sticky").props({{"position", "right"}, {"offset", {5, 0}}});
    auto& column = ui.color_panel->add("div").classes("column no-wrap items-center q-pa-none").style("gap: 8px");

    ui.btn_canvas_pointer = &add_tool_button(column, "ads_click", "red");
    add_separator(column);
    ui.knob_paint_size = &column.add("q-knob").props({{"modelValue", 5},
                                                       {"min", 2},
                                                       {"max", 15},
                                                       {"step", 1},
                                                       {"showValue", true},
                                                       {"size", "52px"},
                                                       {"thickness", 0.22},
                                                       {"color", "primary"},
                                                       {"centerColor", "white"},
                                                       {"trackColor", "blue-2"}});
    add_separator(column);
    ui.button_color = &with_fill(add_tool_button(column, "colorize", "black"), "red");
    ui.button_color->add("q-menu").add("q-color").props({{"noHeader", false}, {"defaultValue", "#ff0000"}});
    add_separator(column);
    add_tool_button(column, "circle", "black");
    add_tool_button(column, "circle", "red");
    add_tool_button(column, "circle", "green");
    add_tool_button(column, "circle", "blue");
    with_fill(add_tool_button(column, "radio_button_unchecked", "white"), "light-blue");
    with_fill(add_tool_button(column, "highlight_off", "white"), "light-blue");
    add_separator(column);
    ui.btn_bg_color = &add_tool_button(column, "crop_5_4", "red");
    add_tool_button(column, "cancel_presentation", "red");

    ui.color_panel->visible(false);
}

}  // namespace kestrova::ui
