#pragma once
// A real HTTP and WebSocket client for the server tests, with a time limit on
// every exchange so a broken server fails a test instead of hanging it.
#include "http/server.hpp"

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestrova::test {

// The secret of every test server run, so that the client can act as the window.
inline constexpr const char* test_secret = "0123456789abcdef0123456789abcdef";

struct ClientRequest {
    std::string method = "GET";
    std::string target = "/";
    std::vector<http::Header> headers;   // Host: localhost:PORT unless given
    std::string body;
    std::string address = "127.0.0.1";
    bool with_secret = true;             // sends the cookie the window would have
};

struct ClientReply {
    int status = 0;
    std::vector<http::Header> headers;
    std::string body;

    [[nodiscard]] std::string header(std::string_view name) const;   // "" when absent
    [[nodiscard]] bool has_header(std::string_view name) const;
};

// The Cookie header that carries test_secret to a server on port.
http::Header secret_cookie_header(std::uint16_t port);

ClientReply fetch(std::uint16_t port, const ClientRequest& request);
ClientReply get(std::uint16_t port, const std::string& target, std::vector<http::Header> headers = {});

// Sends bytes as they are and returns everything the server sends until it closes.
std::string raw_exchange(std::uint16_t port, const std::string& bytes);

// A connection held open by a client that sent part of a request and stalls.
class StalledClient {
public:
    StalledClient(std::uint16_t port, const std::string& partial_request);
    ~StalledClient();
    StalledClient(const StalledClient&) = delete;
    StalledClient& operator=(const StalledClient&) = delete;
    // True once the server has closed the connection, within the limit.
    bool closed_by_server(std::chrono::seconds limit);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class WebSocketClient {
public:
    // origin: http://localhost:PORT when empty, none when "-"; host: localhost:PORT when empty.
    explicit WebSocketClient(std::uint16_t port, std::string target = "/ws", std::string origin = "",
                             std::string host = "", bool with_secret = true);
    ~WebSocketClient();
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;

    // The handshake's answer; status 101 when upgraded.
    [[nodiscard]] const ClientReply& handshake() const;
    void send(const std::string& text);
    void send_binary(const std::string& bytes);
    // The next text message; throws when the socket closes or the limit passes.
    std::string receive(std::chrono::seconds limit = std::chrono::seconds(10));
    // True when the server closes the socket within the limit.
    bool closed_by_server(std::chrono::seconds limit = std::chrono::seconds(10));
    // The code of the server's close frame; 0 before one came or when none did.
    [[nodiscard]] int close_code() const;
    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kestrova::test
