#pragma once
// What a browser event brings to its server-side handler.
#include "toolkit/json.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kestrova::toolkit {

struct EventArgs {
    std::string name;           // "click", "update:selected", "keyup.enter"
    Json args = Json::array();  // the values the component emitted, in order

    // The emitted value at index (the first is the new value of an "update:"
    // event), or null.
    [[nodiscard]] Json value(std::size_t index = 0) const {
        return args.is_array() && index < args.size() ? args[index] : Json();
    }
    // The same value read as one type (json.hpp): "" / none / false when the
    // browser sent another type or nothing.
    [[nodiscard]] std::string text(std::size_t index = 0) const { return text_of(value(index)); }
    [[nodiscard]] std::optional<double> number(std::size_t index = 0) const { return number_of(value(index)); }
    [[nodiscard]] std::optional<std::int64_t> integer(std::size_t index = 0) const { return integer_of(value(index)); }
    [[nodiscard]] bool flag(std::size_t index = 0) const { return flag_of(value(index)); }
};

}  // namespace kestrova::toolkit
