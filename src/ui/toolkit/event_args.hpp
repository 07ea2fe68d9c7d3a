#pragma once
// What a browser event brings to its server-side handler.
#include "ui/toolkit/json.hpp"

#include <string>

namespace kestrova::ui::toolkit {

struct EventArgs {
    std::string name;             // "click", "update:selected", "keyup.enter"
    Json args = Json::array();    // the values the component emitted, in order

    // The first emitted value (the new value of an "update:" event), or null.
    [[nodiscard]] Json value() const { return args.is_array() && !args.empty() ? args.front() : Json(); }
};

}  // namespace kestrova::ui::toolkit
