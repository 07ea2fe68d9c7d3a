#include "ui/drawing/drawing_controls.hpp"

#include "ui/shared/page_scripts.hpp"
#include "ui/shared/tool_button.hpp"

#include <spdlog/spdlog.h>

namespace kestrova::ui {
namespace {

using toolkit::Element;
using toolkit::Json;

ColorPanel build_color_panel(Element& content) {
    auto& panel = content.add("q-page-sticky").props({{"position", "right"}, {"offset", {5, 0}}});
    // The scaling script keeps the frame beside it, by its id.
    auto& column = panel.add("div")
                       .props({{"id", "drawing_colours"}})
                       .classes("column no-wrap items-center q-pa-none")
                       .style("gap: 8px");
    auto& pointer = add_tool_button(column, "ads_click", "red");
    add_separator(column);
    auto& knob = column.add("q-knob").props({{"modelValue", 5},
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
    auto& color = with_fill(add_tool_button(column, "colorize", "black"), "red");
    auto& picker = color.add("q-menu").add("q-color").props({{"noHeader", false}, {"defaultValue", "#ff0000"}});
    add_separator(column);
    const std::array<PickButton, 6> picks = {{
        {add_tool_button(column, "circle", "black"), "black"},
        {add_tool_button(column, "circle", "red"), "red"},
        {add_tool_button(column, "circle", "green"), "green"},
        {add_tool_button(column, "circle", "blue"), "blue"},
        {with_fill(add_tool_button(column, "radio_button_unchecked", "white"), "light-blue"), "white"},
        {with_fill(add_tool_button(column, "highlight_off", "white"), "light-blue"), "eraser"},
    }};
    add_separator(column);
    auto& background = add_tool_button(column, "crop_5_4", "red");
    auto& clear = add_tool_button(column, "cancel_presentation", "red");
    PinControls pin = add_pin_button(column);
    add_separator(column);
    // Undo and redo act in the page alone; its history enables them.
    auto& undo =
        with_tooltip(add_tool_button(column, "undo", "primary").props({{"id", "drawing_undo"}}), "Отменить (Ctrl+Z)");
    auto& redo = with_tooltip(add_tool_button(column, "redo", "primary").props({{"id", "drawing_redo"}}),
                              "Повторить (Ctrl+Shift+Z, Ctrl+Y)");
    panel.visible(false).made_at_first_show();
    return {panel, pointer, knob, color, picker, picks, background, clear, pin, undo, redo};
}

void set_class(Element& element, std::string_view name, bool on) {
    if (on) element.classes(name);
    else element.remove_classes(name);
}

// The paint button is red and outlined while the overlay is off, white and filled
// while it is on; its brush stays red so it can still be seen on white.
void show_paint_on(Element& button, bool on) {
    button.prop("color", on ? "white" : "red");
    if (on) button.prop("textColor", "red");
    else button.remove_prop("textColor");
    show_pressed(button, on);
}

}  // namespace

DrawingControls::DrawingControls(Element& content, const RightToolColumn& tools, const ContentViews& views)
    : ColorPanel(build_color_panel(content)), page_(content.page()), paint_button_(tools.paint_button),
      layer_(views.drawing_layer), shown_(*views.shown) {
    pointer_button.on("click", [this](toolkit::EventArgs) { toggle_pointer_through(); });
    width_knob.on("update:modelValue", [this](toolkit::EventArgs event) {
                      if (const auto width = whole_width(event.value())) set_width(*width);
                  });
    // Once the user lets go of the picker, not at every step of a drag.
    color_picker.on("change", [this](toolkit::EventArgs event) {
                        const Json value = event.value();
                        if (value.is_string()) pick(value.get<std::string>());
                    });
    for (const PickButton& pick_button : pick_buttons)
        pick_button.button.on(
            "click",
            [this, value = std::string(pick_button.value)](toolkit::EventArgs) { pick(value); });
    background_button.on("click", [this](toolkit::EventArgs) { toggle_background(); });
    clear_button.on("click", [this](toolkit::EventArgs) { clear_drawing(); });
    paint_button_.on("click", [this](toolkit::EventArgs) { toggle_overlay(); });
    install_pen(page_, pen_);
    page_.run_js(std::string(scripts::drawing_history_js));

    // A playing video moves under the sheet; its own pause and play say when the pen
    // may draw over it.
    views.video.on("play", [this] { video_playing_ = true; });
    views.video.on("pause", [this] { video_playing_ = false; });
    views.video.on("ended", [this] { video_playing_ = false; });
    shown_.on_change([this](const Shown&) {
        // A video shown anew starts paused.
        video_playing_ = false;
        // The sheet moves over the new view as soon as it is in the page.
        if (layer_.layer.visible()) rescale_frame(page_);
    });

    // Wherever the pen cannot draw (cards, audio, a note, a playing video), the overlay
    // goes off: the paint button is disabled there, so it could not be turned off. The
    // drawing stays for the next view the pen draws over.
    paint_button_.bind([this] { return Json(can_draw()); }, [this](const Json& drawable) {
        paint_button_.prop("disable", !drawable.get<bool>());
        if (!drawable.get<bool>()) hide_overlay();
    });
}

std::optional<DrawingOwner> DrawingControls::owner() const { return drawing_owner(shown_.now()); }

bool DrawingControls::can_draw() const {
    return owner().has_value() && !(shown_.now().view == ShownView::video && video_playing_);
}

void DrawingControls::pick(const std::string& value) {
    if (value == "eraser") {
        color_button.remove_style("background-color");
        pen_.tool = "eraser";
        pen_.width = eraser_width;
    } else {
        if (!is_css_color(value)) {
            spdlog::warn("Рисование: выбранный цвет не похож на цвет CSS, пропущен");
            return;
        }
        // Over the button's own red fill, which is a class with priority of its own.
        color_button.style("background-color: " + value + " !important");
        pen_.color = value;
        pen_.tool = "brush";
        pen_.width = whole_width(width_knob.prop("modelValue")).value_or(pen_.width);
    }
    install_pen(page_, pen_);
}

void DrawingControls::set_width(int value) {
    pen_.width = pen_width_in_range(value);
    install_pen(page_, pen_);
}

void DrawingControls::hide_overlay() {
    pen_on_ = false;
    show_layer();
    panel.visible(false);
    show_paint_on(paint_button_, false);
}

void DrawingControls::toggle_overlay() {
    if (pen_on_) {
        hide_overlay();
        return;
    }
    if (!can_draw()) return;
    pen_on_ = true;
    show_layer();
    panel.visible(true);
    show_paint_on(paint_button_, true);
    // After the overlay is shown, so that the script can measure where it lies.
    rescale_frame(page_);
    // The panel's undo and redo buttons may have been made just now: the history sets
    // whether they can be pressed.
    page_.run_js(std::string(scripts::drawing_history_js));
}

void DrawingControls::toggle_background() {
    background_on_ = !background_on_;
    show_pressed(background_button, background_on_);
    show_layer();
}

void DrawingControls::toggle_pointer_through() {
    pointer_through_ = !pointer_through_;
    show_pressed(pointer_button, pointer_through_);
    show_layer();
}

void DrawingControls::show_pinned(bool shown) {
    if (pinned_shown_ == shown) return;
    pinned_shown_ = shown;
    const bool was_shown = layer_.layer.visible();
    show_layer();
    // The layer has a place to measure only now.
    if (!was_shown && layer_.layer.visible()) rescale_frame(page_);
}

void DrawingControls::show_layer() {
    // The layer is there for the pen or for a kept drawing; the sheet only for the pen.
    layer_.layer.visible(pen_on_ || pinned_shown_);
    layer_.canvas.visible(pen_on_);
    // Classes, not inline style: the scaling script owns the overlay's inline size.
    // Without the pen, a kept drawing lets every click through to what lies below.
    set_class(layer_.layer, "no-pointer-events", pointer_through_ || (pinned_shown_ && !pen_on_));
    set_class(layer_.canvas, "no-pointer-events", pointer_through_);
    // The white background lies under the kept drawing, and goes with the pen.
    set_class(layer_.canvas, "bg-white", background_on_ && !pinned_shown_);
    set_class(layer_.pinned, "bg-white", background_on_ && pinned_shown_ && pen_on_);
}

void DrawingControls::clear_drawing() { page_.run_js(std::string(scripts::clear_drawing_js)); }

}  // namespace kestrova::ui
