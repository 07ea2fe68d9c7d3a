/*
 * Turns the text of a Range header and a file size into the slice to send. The text is split at
 * "=" and then at "-", and the trimmed pieces go through a strict decimal parser. A default
 * RangeChoice means the whole file, so a plain "return {}" ignores the header.
 */
#include "http/byte_range.hpp"

#include "http/header_text.hpp"

#include <charconv>
#include <optional>

namespace kestrova::http {
namespace {

std::optional<std::uint64_t> number(std::string_view s) {
    if (s.empty()) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The end check refuses trailing text such as "5x"; from_chars itself reports overflow.
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return value;
}

}  // namespace

RangeChoice choose_byte_range(std::string_view header, std::uint64_t size) {
    using Kind = RangeChoice::Kind;
    const auto eq = header.find('=');
    if (eq == std::string_view::npos || !same_text_ignoring_case(trim_blanks(header.substr(0, eq)), "bytes")) return {};
    const auto spec = trim_blanks(header.substr(eq + 1));
    if (spec.find(',') != std::string_view::npos) return {};
    const auto dash = spec.find('-');
    if (dash == std::string_view::npos) return {};
    const auto first_text = trim_blanks(spec.substr(0, dash));
    const auto last_text = trim_blanks(spec.substr(dash + 1));

    if (first_text.empty()) {  // suffix: the last N bytes
        const auto suffix = number(last_text);
        if (!suffix) return {};
        if (*suffix == 0 || size == 0) return {Kind::unsatisfiable, {}};
        // With size 1000, "-200" gives first 800 and length 200, while "-5000" is cut to all 1000
        // bytes.
        const auto length = *suffix < size ? *suffix : size;
        return {Kind::partial, {size - length, length}};
    }
    const auto first = number(first_text);
    if (!first) return {};
    std::uint64_t last = size == 0 ? 0 : size - 1;
    if (!last_text.empty()) {
        const auto given = number(last_text);
        if (!given || *given < *first) return {};
        if (*given < last) last = *given;
    }
    // Past this check first is at most size - 1, so last is never below first and the length is at
    // least 1.
    if (*first >= size) return {Kind::unsatisfiable, {}};
    return {Kind::partial, {*first, last - *first + 1}};
}

}  // namespace kestrova::http
