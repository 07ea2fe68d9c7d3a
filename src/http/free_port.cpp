/*
 * Finds a port by letting the system pick one on the IPv4 loopback address and trying the same
 * number on the IPv6 one, for up to 50 rounds.
 */
#include "http/listener.hpp"
#include "http/server.hpp"

#include <stdexcept>

namespace kestrova::http {

std::uint16_t find_free_port() {
    asio::io_context io;
    const auto v4 = asio::ip::address(asio::ip::address_v4::loopback());
    const auto v6 = asio::ip::address(asio::ip::address_v6::loopback());
    for (int attempt = 0; attempt < 50; ++attempt) {
        // Both acceptors are destroyed when the round ends, so the port is no longer held here
        // when the caller gets it.
        tcp::acceptor first(io), second(io);
        beast::error_code ec;
        if (!try_listen(first, {v4, 0}, ec)) break;
        const auto port = first.local_endpoint().port();
        // Free on ::1 too, or ::1 is missing on this machine.
        if (try_listen(second, {v6, port}, ec) || address_missing(ec)) return port;
    }
    throw std::runtime_error("Не удалось найти свободный порт");
}

}  // namespace kestrova::http
