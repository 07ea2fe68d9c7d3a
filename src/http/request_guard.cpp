/*
 * Compares Host and Origin values with the server's loopback names and port, and judges the
 * browser's fetch headers. is_own_origin strips the scheme and leaves the rest to is_own_host.
 */
#include "http/request_guard.hpp"

#include "http/header_text.hpp"

#include <array>
#include <charconv>

namespace kestrova::http {

bool is_own_host(std::string_view host, std::uint16_t port) {
    // The last colon starts the port, so "[::1]:8080" splits into "[::1]" and "8080". A host
    // without a port is refused.
    const auto colon = host.rfind(':');
    if (colon == std::string_view::npos) return false;
    char digits[8];
    const auto end = std::to_chars(digits, digits + sizeof digits, port).ptr;
    // Compared as text: for port 8080, "08080" does not match.
    if (host.substr(colon + 1) != std::string_view(digits, static_cast<std::size_t>(end - digits))) return false;
    const auto name = host.substr(0, colon);
    constexpr std::array<std::string_view, 3> names{"localhost", "127.0.0.1", "[::1]"};
    for (const auto own : names)
        if (same_text_ignoring_case(name, own)) return true;
    return false;
}

bool is_own_origin(std::string_view origin, std::uint16_t port) {
    constexpr std::string_view scheme = "http://";
    if (origin.size() <= scheme.size() || !same_text_ignoring_case(origin.substr(0, scheme.size()), scheme))
        return false;
    return is_own_host(origin.substr(scheme.size()), port);
}

bool asked_by_user_or_own_origin(const std::optional<std::string>& fetch_site) {
    return !fetch_site || *fetch_site == "none" || *fetch_site == "same-origin";
}

bool loads_a_window(const std::optional<std::string>& fetch_destination) {
    return !fetch_destination || *fetch_destination == "document";
}

}  // namespace kestrova::http
