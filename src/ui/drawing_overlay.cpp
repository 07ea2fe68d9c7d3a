#include "ui/drawing_overlay.hpp"

#include "ui/content_view.hpp"
#include "ui/page_scripts.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <regex>

namespace kestrova::ui {
namespace {

// A JavaScript literal of the value: the text cannot end the string it is in.
std::string literal(const toolkit::Json& value) {
    return value.dump(-1, ' ', false, toolkit::Json::error_handler_t::replace);
}

toolkit::Element& canvas_of(MainPage& ui) { return *ui.htmlPaint->children().front(); }

// Off: outlined on white in the button's colour. On: filled in that colour.
void show_toggle(toolkit::Element& button, bool on) {
    button.prop("outline", !on);
    if (on) button.remove_classes("bg-white");
    else button.classes("bg-white");
}

// The paint button is red and outlined while the overlay is off, white and filled
// while it is on; its brush stays red so it can still be seen on white.
void show_paint_on(toolkit::Element& button, bool on) {
    button.prop("color", on ? "white" : "red");
    if (on) button.prop("textColor", "red");
    else button.remove_prop("textColor");
    show_toggle(button, on);
}

int clamped(int width) { return std::clamp(width, min_paint_width, max_paint_width); }

void install(MainPage& ui) {
    const PainterData& painter = ui.state.data_painter;
    setEraser(ui, painter.p_color, painter.p_tool, painter.p_size);
}

}  // namespace

bool is_css_color(std::string_view text) {
    static const std::regex pattern(
        R"(#([0-9a-fA-F]{3,4}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})|[a-zA-Z]{1,32}|(rgba?|hsla?)\([0-9a-z.,%/ +-]{1,64}\))");
    return std::regex_match(text.begin(), text.end(), pattern);
}

std::optional<int> whole_width(const toolkit::Json& value) {
    if (!value.is_number()) return std::nullopt;
    const double number = value.get<double>();
    if (!std::isfinite(number)) return std::nullopt;
    // Clamped before the conversion, which a huge value would not survive.
    return static_cast<int>(std::clamp(std::trunc(number), double{min_paint_width}, double{max_paint_width}));
}

void setEraser(MainPage& ui, const std::string& color, const std::string& tool, int width) {
    if (!is_css_color(color)) {
        spdlog::warn("Рисование: цвет пера не похож на цвет CSS, перо не изменено");
        return;
    }
    const std::string kind = tool == "eraser" ? "eraser" : "brush";
    ui.page.run_js("(" + std::string(scripts::drawing_js) + ")(" + literal(color) + ", " + literal(kind) + ", " +
                   literal(clamped(width)) + ")");
}

void getColor(MainPage& ui, const std::string& value) {
    PainterData& painter = ui.state.data_painter;
    if (value == "eraser") {
        ui.button_color->remove_style("background-color");
        painter.p_tool = "eraser";
        painter.p_size = eraser_width;
    } else {
        if (!is_css_color(value)) {
            spdlog::warn("Рисование: выбранный цвет не похож на цвет CSS, пропущен");
            return;
        }
        // Over the button's own red fill, which is a class with priority of its own.
        ui.button_color->style("background-color: " + value + " !important");
        painter.p_color = value;
        painter.p_tool = "brush";
        painter.p_size = whole_width(ui.knob_paint_size->prop("modelValue")).value_or(painter.p_size);
    }
    install(ui);
}

void setSizePainter(MainPage& ui, int value) {
    ui.state.data_painter.p_size = clamped(value);
    install(ui);
}

void hide_overlay(MainPage& ui) {
    ui.htmlPaint->visible(false);
    ui.color_panel->visible(false);
    show_paint_on(*ui.btn_view_paint, false);
}

void view_paint(MainPage& ui) {
    if (ui.htmlPaint->visible()) {
        hide_overlay(ui);
        return;
    }
    // There is nothing to draw over while no resource page is shown.
    if (!ui.htmlB->visible()) return;
    ui.htmlPaint->visible(true);
    ui.color_panel->visible(true);
    show_paint_on(*ui.btn_view_paint, true);
    // After the overlay is shown, so that the script can measure where it lies.
    ui.page.run_js(std::string(resizeJS()));
}

void setBgCanvas(MainPage& ui) {
    PainterData& painter = ui.state.data_painter;
    painter.is_bg_canvas = !painter.is_bg_canvas;
    show_toggle(*ui.btn_bg_color, painter.is_bg_canvas);
    toolkit::Element& canvas = canvas_of(ui);
    if (painter.is_bg_canvas) canvas.classes("bg-white");
    else canvas.remove_classes("bg-white");
}

void setCanvasPointer(MainPage& ui) {
    PainterData& painter = ui.state.data_painter;
    painter.is_pointer_canvas = !painter.is_pointer_canvas;
    show_toggle(*ui.btn_canvas_pointer, painter.is_pointer_canvas);
    // Classes, not inline style: the scaling script owns the overlay's inline size.
    for (toolkit::Element* element : {ui.htmlPaint, &canvas_of(ui)}) {
        if (painter.is_pointer_canvas) element->classes("no-pointer-events");
        else element->remove_classes("no-pointer-events");
    }
}

void clear_paint(MainPage& ui) { ui.page.run_js(std::string(scripts::clear_drawing_js)); }

}  // namespace kestrova::ui
