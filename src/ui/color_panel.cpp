// The colour panel of the drawing overlay: pass-through, width, colours, eraser,
// background and clear.
#include "ui/drawing_overlay.hpp"
#include "ui/main_page_regions.hpp"
#include "ui/page_action.hpp"
#include "ui/page_scripts.hpp"
#include "ui/tool_button.hpp"

#include <string>

namespace kestrova::ui {
namespace {

toolkit::EventHandler pick(MainPagePtr ui, std::string value) {
    return [ui = std::move(ui), value = std::move(value)](toolkit::EventArgs) -> boost::asio::awaitable<void> {
        getColor(*ui, value);
        co_return;
    };
}

// A colour picked in the picker, as the page reports it.
toolkit::EventHandler picked(MainPagePtr ui) {
    return [ui = std::move(ui)](toolkit::EventArgs event) -> boost::asio::awaitable<void> {
        const toolkit::Json value = event.value();
        if (value.is_string()) getColor(*ui, value.get<std::string>());
        co_return;
    };
}

toolkit::EventHandler resized(MainPagePtr ui) {
    return [ui = std::move(ui)](toolkit::EventArgs event) -> boost::asio::awaitable<void> {
        if (const auto width = whole_width(event.value())) setSizePainter(*ui, *width);
        co_return;
    };
}

}  // namespace

void build_color_panel(MainPage& ui, toolkit::Element& content) {
    const MainPagePtr self = ui.shared_from_this();
    // A new page starts with the pen it installs, on no background, catching input.
    ui.state.data_painter = PainterData{};

    ui.color_panel = &content.add("q-page-sticky").props({{"position", "right"}, {"offset", {5, 0}}});
    auto& column = ui.color_panel->add("div").classes("column no-wrap items-center q-pa-none").style("gap: 8px");

    ui.btn_canvas_pointer = &add_tool_button(column, "ads_click", "red").on("click", page_action(self, setCanvasPointer));
    add_separator(column);
    ui.knob_paint_size = &column.add("q-knob")
                              .props({{"modelValue", 5},
                                      {"min", 2},
                                      {"max", 15},
                                      {"step", 1},
                                      {"showValue", true},
                                      {"size", "52px"},
                                      {"thickness", 0.22},
                                      {"color", "primary"},
                                      {"centerColor", "white"},
                                      {"trackColor", "blue-2"}})
                              .on("update:modelValue", resized(self));
    add_separator(column);
    ui.button_color = &with_fill(add_tool_button(column, "colorize", "black"), "red");
    // Once the user lets go of the picker, not at every step of a drag.
    ui.button_color->add("q-menu")
        .add("q-color")
        .props({{"noHeader", false}, {"defaultValue", "#ff0000"}})
        .on("change", picked(self));
    add_separator(column);
    add_tool_button(column, "circle", "black").on("click", pick(self, "black"));
    add_tool_button(column, "circle", "red").on("click", pick(self, "red"));
    add_tool_button(column, "circle", "green").on("click", pick(self, "green"));
    add_tool_button(column, "circle", "blue").on("click", pick(self, "blue"));
    with_fill(add_tool_button(column, "radio_button_unchecked", "white"), "light-blue").on("click", pick(self, "white"));
    with_fill(add_tool_button(column, "highlight_off", "white"), "light-blue").on("click", pick(self, "eraser"));
    add_separator(column);
    ui.btn_bg_color = &add_tool_button(column, "crop_5_4", "red").on("click", page_action(self, setBgCanvas));
    add_tool_button(column, "cancel_presentation", "red").on("click", page_action(self, clear_paint));
    add_separator(column);
    // Undo and redo act in the page alone; its history enables them.
    with_tooltip(add_tool_button(column, "undo", "primary").props({{"id", "drawing_undo"}}), "Отменить (Ctrl+Z)");
    with_tooltip(add_tool_button(column, "redo", "primary").props({{"id", "drawing_redo"}}), "Повторить (Ctrl+Shift+Z, Ctrl+Y)");
    ui.page.run_js(std::string(scripts::drawing_history_js));

    ui.color_panel->visible(false);

    // Wherever the central view leaves the resource frame (cards, picture, video,
    // audio, text), the overlay goes off with it: the paint button is disabled there,
    // so it could not be turned off. The drawing stays for the next resource.
    toolkit::Element* frame_holder = ui.htmlB;
    ui.page.bind([frame_holder] { return toolkit::Json(frame_holder->visible()); },
                 [self](const toolkit::Json& shown) {
                     if (!shown.get<bool>()) hide_overlay(*self);
                 });
}

}  // namespace kestrova::ui
