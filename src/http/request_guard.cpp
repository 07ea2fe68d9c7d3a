#include "http/request_guard.hpp"

#include <array>
#include <string>

namespace kestrova::http {
namespace {

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (std::tolower(x) != std::tolower(y)) return false;
    }
    return true;
}

}  // namespace

bool is_own_host(std::string_view host, std::uint16_t port) {
    const std::string suffix = ":" + std::to_string(port);
    constexpr std::array<std::string_view, 3> names{"localhost", "127.0.0.1", "[::1]"};
    for (const auto name : names)
        if (iequals(host, std::string(name) + suffix)) return true;
    return false;
}

bool is_own_origin(std::string_view origin, std::uint16_t port) {
    constexpr std::string_view scheme = "http://";
    if (origin.size() <= scheme.size() || !iequals(origin.substr(0, scheme.size()), scheme)) return false;
    return is_own_host(origin.substr(scheme.size()), port);
}

}  // namespace kestrova::http
