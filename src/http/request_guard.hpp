#pragma once
// Who may talk to the local server. Any page in any browser on the machine can
// reach loopback, so a request must name us by our own address (against DNS
// rebinding), and state-changing requests must come from our own pages.
#include <cstdint>
#include <string_view>

namespace kestrova::http {

// Host: localhost:PORT, 127.0.0.1:PORT or [::1]:PORT.
bool is_own_host(std::string_view host, std::uint16_t port);
// Origin: http:// followed by one of the hosts above.
bool is_own_origin(std::string_view origin, std::uint16_t port);

}  // namespace kestrova::http
