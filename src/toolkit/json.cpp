#include "toolkit/json.hpp"

#include <cmath>
#include <limits>

namespace kestrova::toolkit {

std::string text_of(const Json& value) { return value.is_string() ? value.get<std::string>() : std::string(); }

std::optional<double> number_of(const Json& value) {
    if (!value.is_number()) return std::nullopt;
    return value.get<double>();
}

std::optional<std::int64_t> integer_of(const Json& value) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return value.get<std::int64_t>();
    }
    // Browsers send every number as a double; a whole one in range is an integer.
    if (!value.is_number_float()) return std::nullopt;
    const double number = value.get<double>();
    if (!std::isfinite(number) || number != std::trunc(number)) return std::nullopt;
    if (number < -9.2233720368547758e18 || number >= 9.2233720368547758e18) return std::nullopt;
    return static_cast<std::int64_t>(number);
}

bool flag_of(const Json& value) { return value.is_boolean() && value.get<bool>(); }

std::string js_literal(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace kestrova::toolkit
