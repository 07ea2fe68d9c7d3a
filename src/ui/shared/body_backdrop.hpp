#pragma once
// The page body's backdrop: the gradient from the accent colour to the secondary
// colour and the side padding. Full screen takes it off; the column layout stays.
#include "models/catalogue.hpp"

#include <string>

namespace kestrova::ui {

inline std::string body_backdrop_style(const models::Colors& colors) {
    return "background: linear-gradient(to bottom, " + colors.accent + ", " + colors.secondary +
           "); padding-left: 40px; padding-right: 40px";
}

// The body's column layout, centred vertically.
inline constexpr const char* body_layout_style =
    "min-height: 100vh; display: flex; flex-direction: column; justify-content: center";

}  // namespace kestrova::ui
