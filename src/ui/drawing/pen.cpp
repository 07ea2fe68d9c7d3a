/*
 * Checks a pen's colour, tool and width, then passes them to the drawing script in the page. A
 * colour that fails the pattern stops the call, whereas an unknown tool becomes the brush and a
 * width is pulled into range.
 */
#include "ui/drawing/pen.hpp"

#include "ui/shared/page_scripts.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <regex>

namespace kestrova::ui {
int pen_width_in_range(int width) { return std::clamp(width, min_pen_width, max_pen_width); }

bool is_css_color(std::string_view text) {
    static const std::regex pattern(
        R"(#([0-9a-fA-F]{3,4}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})|[a-zA-Z]{1,32}|(rgba?|hsla?)\([0-9a-z.,%/ +-]{1,64}\))");
    // The whole text has to match, so "#ff00" passes and the five digits of "#ff000" do not.
    return std::regex_match(text.begin(), text.end(), pattern);
}

std::optional<int> whole_width(const toolkit::Json& value) {
    if (!value.is_number()) return std::nullopt;
    const double number = value.get<double>();
    // NaN would pass through the clamp, and its conversion to int is undefined. Finite values
    // truncate first: 7.9 gives 7, 0.4 gives 0 and then 1.
    if (!std::isfinite(number)) return std::nullopt;
    // Clamped before the conversion, which a huge value would not survive.
    return static_cast<int>(std::clamp(std::trunc(number), double{min_pen_width}, double{max_pen_width}));
}

void install_pen(toolkit::Page& page, const Pen& pen) {
    if (!is_css_color(pen.color)) {
        spdlog::warn("Рисование: цвет пера не похож на цвет CSS, перо не изменено");
        return;
    }
    const std::string kind = pen.tool == "eraser" ? "eraser" : "brush";
    page.call_js(scripts::drawing_js, pen.color, kind, pen_width_in_range(pen.width));
}

}  // namespace kestrova::ui
