#pragma once
// Internal to src/http. What the listener, the sessions and Server share. Lives
// as long as the last session holding it; touched only on the loop.
#include "http/beast_types.hpp"
#include "http/connection_table.hpp"
#include "http/router.hpp"
#include "http/server.hpp"

#include <chrono>
#include <memory>
#include <unordered_set>
#include <vector>

namespace kestrova::http {

class WebSocketSession;

using ErrorHandler = std::function<asio::awaitable<Response>(const Request&, const std::string&)>;

struct ServerState {
    ServerState(asio::io_context& io, ServerOptions opts);

    asio::io_context& loop;
    ServerOptions options;
    Router router;
    Handler not_found;
    ErrorHandler error;
    std::function<void()> shutdown;

    std::vector<tcp::acceptor> acceptors;
    std::uint16_t port = 0;
    bool stopping = false;
    ConnectionTable connections;
    std::unordered_set<std::shared_ptr<WebSocketSession>> websockets;
    std::size_t websocket_queued_bytes = 0;  // waiting to go out, on all of them

    static constexpr std::size_t header_limit = 16 * 1024;
    // A write must make progress within this time; a paused video's connection
    // is dropped and the browser asks again with a range.
    static constexpr std::chrono::seconds write_timeout{60};

    // Closes the listeners, the sessions and the sockets, then runs shutdown.
    void stop();
};

}  // namespace kestrova::http
