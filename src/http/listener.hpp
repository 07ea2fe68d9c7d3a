#pragma once
// Internal to src/http. The listening sockets: loopback only, the same port on
// 127.0.0.1 and ::1, so "localhost" works whichever address a browser tries.
#include "http/server_state.hpp"

#include <memory>

namespace kestrova::http {

// Fills state.acceptors and state.port; throws when nothing can be bound.
void bind_listeners(ServerState& state);
asio::awaitable<void> accept_connections(std::shared_ptr<ServerState> state, tcp::acceptor& acceptor);

// The loopback addresses that a host name stands for; throws for any other host.
std::vector<asio::ip::address> loopback_addresses(std::string_view host);
// Binds a listening acceptor; false when the address is missing on this machine.
bool try_listen(tcp::acceptor& acceptor, const tcp::endpoint& endpoint, beast::error_code& ec);
// The error of an address that this machine lacks (no IPv6 loopback).
bool address_missing(const beast::error_code& ec);

}  // namespace kestrova::http
