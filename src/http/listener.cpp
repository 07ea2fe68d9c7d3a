/*
 * Opens the server's loopback sockets and starts HTTP sessions for the connections they accept.
 * bind_listeners turns the configured host into addresses, binds them through try_listen on one
 * shared port and leaves the acceptors and that port in ServerState. accept_connections then loops
 * over one acceptor, so binding has to come first. The stopping flag in the same state ends the
 * loop.
 */
#include "http/listener.hpp"

#include "http/http_session.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <spdlog/spdlog.h>

#include <stdexcept>

namespace kestrova::http {
namespace {

// Errors come back as a value beside the result instead of being thrown, so the accept loop can
// carry on after one.
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
constexpr int bind_attempts = 20;

}  // namespace

bool address_missing(const beast::error_code& ec) {
    return ec == boost::system::errc::address_not_available || ec == boost::system::errc::address_family_not_supported;
}

std::vector<asio::ip::address> loopback_addresses(std::string_view host) {
    const auto v4 = asio::ip::address(asio::ip::address_v4::loopback());
    const auto v6 = asio::ip::address(asio::ip::address_v6::loopback());
    if (host == "localhost") return {v4, v6};
    if (host == "127.0.0.1") return {v4};
    if (host == "::1" || host == "[::1]") return {v6};
    throw std::invalid_argument("Сервер слушает только локальный адрес, а не " + std::string(host));
}

// Each step runs only while ec is clear, so the first failure is the one reported. The close uses
// its own error code to keep that failure in ec for the caller.
bool try_listen(tcp::acceptor& acceptor, const tcp::endpoint& endpoint, beast::error_code& ec) {
    ec = {};
    acceptor.open(endpoint.protocol(), ec);
    // Has to be set before bind; it keeps this socket to IPv6 whatever the system default is.
    if (!ec && endpoint.address().is_v6()) acceptor.set_option(asio::ip::v6_only(true), ec);
    if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        beast::error_code ignored;
        acceptor.close(ignored);
    }
    return !ec;
}

void bind_listeners(ServerState& state) {
    const auto addresses = loopback_addresses(state.options.host);
    beast::error_code ec;
    for (int attempt = 0; attempt < bind_attempts; ++attempt) {
        // Closes whatever the previous attempt bound, so that no stale listener stays in the list.
        state.acceptors.clear();
        std::uint16_t port = state.options.port;
        bool failed = false;
        for (const auto& address : addresses) {
            tcp::acceptor acceptor(state.loop);
            if (try_listen(acceptor, {address, port}, ec)) {
                // With port 0 the system picks one for the first address, say 40001, and the next
                // address is then asked for 40001 too.
                port = acceptor.local_endpoint().port();
                state.acceptors.push_back(std::move(acceptor));
            } else if (address_missing(ec) && addresses.size() > 1) {
                spdlog::warn("Адрес {} недоступен, сервер слушает без него", address.to_string());
            } else {
                failed = true;
                break;
            }
        }
        // When every address is missing, failed is still false but the list is empty, and that
        // must not pass for success.
        if (!failed && !state.acceptors.empty()) {
            state.port = port;
            return;
        }
        // With an ephemeral port the second address may have it taken: try another.
        if (ec != asio::error::address_in_use || state.options.port != 0) break;
    }
    state.acceptors.clear();
    throw std::runtime_error("Не удалось открыть порт " + std::to_string(state.options.port) + ": " + ec.message());
}

// The acceptor is held by reference and must outlive this coroutine.
asio::awaitable<void> accept_connections(std::shared_ptr<ServerState> state, tcp::acceptor& acceptor) {
    asio::steady_timer pause(state->loop);
    for (;;) {
        auto [ec, socket] = co_await acceptor.async_accept(use_tuple);
        // The flag is checked even after a successful accept, so a connection that arrives while
        // the server stops gets no session.
        if (state->stopping || ec == asio::error::operation_aborted) co_return;
        if (ec) {
            // Out of descriptors and the like: wait a little instead of spinning.
            spdlog::error("Ошибка приёма соединения: {}", ec.message());
            pause.expires_after(std::chrono::milliseconds(100));
            co_await pause.async_wait(use_tuple);
            continue;
        }
        beast::error_code ignored;
        if (!state->connections.make_room(state->websockets.size())) {
            // Every connection is busy with a request: this one is turned away.
            socket.close(ignored);
            continue;
        }
        socket.set_option(tcp::no_delay(true), ignored);
        // The session runs on its own while the loop returns to accepting. A std::exception that
        // escapes it is logged here and does not reach the loop.
        asio::co_spawn(state->loop, run_http_session(state, std::move(socket)), [](const std::exception_ptr& failure) {
            if (!failure) return;
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                spdlog::error("Сбой соединения HTTP");
                spdlog::error("{}", e.what());
            }
        });
    }
}

}  // namespace kestrova::http
