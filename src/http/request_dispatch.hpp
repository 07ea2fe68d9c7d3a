#pragma once
// Internal to src/http. Answers one request: refusals, routes, static files and
// the not-found and error hooks.
#include "http/reply.hpp"
#include "http/server_state.hpp"

namespace kestrova::http {

asio::awaitable<Reply> dispatch_request(ServerState& state, const Request& request);

// The refusal for a request that doesn't come from our own pages, if any.
std::optional<Reply> refusal_for(const ServerState& state, const Request& request, bool needs_own_origin);

}  // namespace kestrova::http
