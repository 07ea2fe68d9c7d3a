#pragma once
// Internal to src/http. One HTTP connection: keep-alive requests in turn, or the
// hand-over to a WebSocket session on an upgrade.
#include "http/server_state.hpp"

#include <memory>

namespace kestrova::http {

asio::awaitable<void> run_http_session(std::shared_ptr<ServerState> state, tcp::socket socket);

}  // namespace kestrova::http
