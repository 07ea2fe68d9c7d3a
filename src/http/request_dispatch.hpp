#pragma once
// Internal to src/http. Answers one request: refusals, routes, static files and
// the not-found and error hooks.
#include "http/reply.hpp"
#include "http/router.hpp"
#include "http/server_state.hpp"

namespace kestrova::http {

// The not-found and error hooks build pages: they run only for requests that carry
// the run's secret and may ask for a page (Admission), the others get a short text.
asio::awaitable<Reply> dispatch_request(ServerState& state, const Request& request, const RouteMatch& match,
                                        bool gets_error_pages);

// A streaming route's handler, which reads the body itself.
asio::awaitable<Reply> dispatch_streamed_request(ServerState& state, const Request& request,
                                                 const StreamingHandler& handler, BodyReader& body,
                                                 bool gets_error_pages);

}  // namespace kestrova::http
