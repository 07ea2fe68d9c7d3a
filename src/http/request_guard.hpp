#pragma once
// Who may talk to the local server. Any page in any browser on the machine can
// reach loopback, so a request must name us by our own address (against DNS
// rebinding), and state-changing requests must come from our own pages.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::http {

// Host: localhost:PORT, 127.0.0.1:PORT or [::1]:PORT.
bool is_own_host(std::string_view host, std::uint16_t port);
// Origin: http:// followed by one of the hosts above.
bool is_own_origin(std::string_view origin, std::uint16_t port);
// Sec-Fetch-Site: the user asked (an address typed, the window's own start), or a
// page of our own origin did. A page on another port of localhost is the same site
// and gets the cookie, so "same-site" is refused as "cross-site" is. Browsers that
// send no such header are let through: the secret still guards them.
bool asked_by_user_or_own_origin(const std::optional<std::string>& fetch_site);
// Sec-Fetch-Dest: a top-level document (or a browser that does not say), not a frame,
// a picture or a fetch.
bool loads_a_window(const std::optional<std::string>& fetch_destination);

}  // namespace kestrova::http
