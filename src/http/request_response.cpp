#include "http/server.hpp"

#include <algorithm>
#include <cctype>

namespace kestrova::http {
namespace {

bool same_name(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

std::optional<std::string> Request::header(std::string_view name) const {
    for (const auto& h : headers)
        if (same_name(h.name, name)) return h.value;
    return std::nullopt;
}

void Response::set_header(std::string name, std::string value) {
    std::erase_if(headers, [&](const Header& h) { return same_name(h.name, name); });
    headers.push_back({std::move(name), std::move(value)});
}

}  // namespace kestrova::http
