/*
 * Looks up and replaces headers by name without regard to case; a look-up returns the first match.
 */
#include "http/server.hpp"

#include "http/header_text.hpp"

#include <algorithm>

namespace kestrova::http {

std::optional<std::string> Request::header(std::string_view name) const {
    for (const auto& h : headers)
        if (same_text_ignoring_case(h.name, name)) return h.value;
    return std::nullopt;
}

void Response::set_header(std::string name, std::string value) {
    // Removes every header of that name, duplicates too, before name is moved from below.
    std::erase_if(headers, [&](const Header& h) { return same_text_ignoring_case(h.name, name); });
    headers.push_back({std::move(name), std::move(value)});
}

}  // namespace kestrova::http
