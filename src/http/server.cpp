/*
 * Ties the public Server to the state it shares with listeners and sessions. Registration calls
 * fill the router and hooks in that state, start() sets the connection limits, binds and spawns
 * one accept loop per listener, and stop() closes everything on the loop. The state is held by
 * shared_ptr, so running loops can outlast the Server object.
 */
#include "http/server.hpp"

#include "http/descriptor_limit.hpp"
#include "http/listener.hpp"
#include "http/run_secret.hpp"
#include "http/server_state.hpp"
#include "http/websocket_session.hpp"
#include "models/random_token.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <csignal>

namespace kestrova::http {

ServerState::ServerState(asio::io_context& io, ServerOptions opts) : loop(io), options(std::move(opts)) {
    // From here on the secret is never left as the empty string the caller passed.
    if (options.secret.empty()) options.secret = models::random_token();
}

void ServerState::stop() {
    // Later calls return here, so the closing steps and the shutdown handler run once at most.
    if (stopping) return;
    stopping = true;
    beast::error_code ignored;
    for (auto& acceptor : acceptors) acceptor.close(ignored);
    connections.close_all();
    // Walks a copy, so a session that leaves the set while it closes cannot invalidate the
    // iteration; the copy also keeps each session alive meanwhile.
    for (const auto& socket : std::vector(websockets.begin(), websockets.end())) socket->close();
    // Posted, not called, so the handler runs after this function has returned. It is moved out of
    // the state, so it must be set before stop().
    asio::post(loop, [handler = std::move(shutdown)] {
        if (handler) handler();
    });
}

struct Server::Impl {
    std::shared_ptr<ServerState> state;
};

Server::Server(asio::io_context& loop, ServerOptions options)
    : impl_(std::make_unique<Impl>(Impl{std::make_shared<ServerState>(loop, std::move(options))})) {}

// Defined here because unique_ptr needs the complete Impl to delete it.
Server::~Server() = default;

void Server::route(std::string path, Handler handler, RouteOptions options) {
    impl_->state->router.add(std::move(path), std::move(handler), std::move(options));
}

void Server::streaming_route(std::string path, StreamingHandler handler, RouteOptions options) {
    impl_->state->router.add_streaming(std::move(path), std::move(handler), std::move(options));
}

void Server::static_route(std::string url_prefix, std::filesystem::path folder, Access access, Caching caching) {
    impl_->state->router.add_static(std::move(url_prefix), std::move(folder), access, caching);
}

void Server::named_file_route(std::string url_prefix, FileResolver resolver, Access access) {
    impl_->state->router.add_named_files(std::move(url_prefix), std::move(resolver), access);
}

void Server::websocket(std::string path, WebSocketHandler handler, Access access) {
    impl_->state->router.add_websocket(std::move(path), std::move(handler), access);
}

void Server::on_not_found(Handler handler) { impl_->state->not_found = std::move(handler); }

void Server::on_error(std::function<asio::awaitable<Response>(const Request&, const std::string&)> handler) {
    impl_->state->error = std::move(handler);
}

void Server::on_shutdown(std::function<void()> handler) { impl_->state->shutdown = std::move(handler); }

void Server::start() {
    // Files go out with sendfile, which has no MSG_NOSIGNAL: a peer that hangs up
    // mid-file must give EPIPE, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    auto& state = impl_->state;
    // Half the descriptors for connections, the rest for files, logs and pipes.
    const std::size_t descriptors = raise_descriptor_limit();
    // With 1024 descriptors total is 512 and before_first 64; with 64 they are 32 and 8. The floor
    // of 16 holds even when half the descriptors is less.
    const std::size_t total = std::clamp<std::size_t>(descriptors / 2, 16, 4096);
    state->connections.set_limits({.total = total, .before_first = std::min<std::size_t>(64, total / 4)});
    bind_listeners(*state);
    // Each loop refers to its acceptor inside the vector, so acceptors must not be added or
    // removed once the loops are spawned.
    for (auto& acceptor : state->acceptors)
        asio::co_spawn(state->loop, accept_connections(state, acceptor), asio::detached);
    spdlog::info("Сервер запущен: http://localhost:{}/", state->port);
}

void Server::stop() {
    // Runs at once when called on the loop's thread, otherwise is queued there, since the state
    // may be touched only on the loop. The captured pointer keeps the state alive until then.
    asio::dispatch(impl_->state->loop, [state = impl_->state] { state->stop(); });
}

// Still 0 before start().
std::uint16_t Server::port() const { return impl_->state->port; }

const std::string& Server::secret() const { return impl_->state->options.secret; }

}  // namespace kestrova::http
