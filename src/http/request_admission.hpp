#pragma once
// Internal to src/http. What a request may do, decided on its head alone: a
// refused request's body is never read.
#include "http/reply.hpp"
#include "http/router.hpp"
#include "http/server_state.hpp"

#include <cstdint>
#include <optional>

namespace kestrova::http {

struct Admission {
    std::optional<Reply> refusal;
    std::uint64_t body_limit = 0;
    bool carries_secret = false;
    // The error pages are pages too: built only for what may ask for a page.
    bool gets_error_pages = false;
    bool hands_over_secret = false;  // came with a right ?token=: the answer sets the cookie
};

// 400 for none or two Host headers, 421 for a Host that is not ours (DNS rebinding).
std::optional<Reply> host_refusal(const ServerState& state, const bhttp::request_header<>& head);

Admission admit_request(const ServerState& state, const Request& request, const RouteMatch& match,
                        std::optional<std::uint64_t> content_length);

// A WebSocket upgrade: our own Origin always, and the secret when the route needs it.
std::optional<Reply> upgrade_refusal(const ServerState& state, const Request& request, const WebSocketRoute& route);

}  // namespace kestrova::http
