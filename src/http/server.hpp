#pragma once
// The local HTTP + WebSocket server. Beast stays inside src/http/*.cpp; callers see
// only these plain types and Asio's awaitable.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>

#include "http/named_files.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrova::http {

struct Header {
    std::string name;  // as sent; look-ups ignore case
    std::string value;
};

struct Request {
    std::string method;  // "GET", "POST", …
    std::string target;  // raw request target, e.g. "/resources/a%20b.html?x=1"
    std::string path;    // percent-decoded path, e.g. "/resources/a b.html"
    std::string query;   // raw query without '?'
    std::vector<Header> headers;
    std::string body;  // request body (uploads); bounded by the server's limit

    [[nodiscard]] std::optional<std::string> header(std::string_view name) const;
};

struct Response {
    int status = 200;
    std::vector<Header> headers;                // Content-Type among them
    std::string body;                           // used when file is empty
    std::optional<std::filesystem::path> file;  // streamed from disk, never read whole
    std::string download_name;                  // non-empty: sent as an attachment with this name

    void set_header(std::string name, std::string value);
};

using Handler = std::function<boost::asio::awaitable<Response>(const Request&)>;

// One accepted WebSocket. Thread-affine: use only on the server's loop.
class WebSocket {
public:
    virtual ~WebSocket() = default;
    virtual void send(std::string text) = 0;  // queued; sent in order
    virtual void close() = 0;
    [[nodiscard]] virtual const Request& handshake() const = 0;
};

struct WebSocketHandler {
    std::function<void(std::shared_ptr<WebSocket>)> on_open;
    std::function<void(const std::shared_ptr<WebSocket>&, std::string)> on_message;
    std::function<void(const std::shared_ptr<WebSocket>&)> on_close;
};

struct ServerOptions {
    std::string host = "localhost";
    std::uint16_t port = 0;                             // 0: an ephemeral port, see Server::port()
    std::uint64_t body_limit = 512ull * 1024 * 1024;    // larger request bodies get 413
    std::chrono::milliseconds request_timeout{30'000};  // to receive one whole request
};

class Server {
public:
    Server(boost::asio::io_context& loop, ServerOptions options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // An exact path ("/") or, ending in '/', a prefix ("/_page/"). Longest match wins.
    void route(std::string path, Handler handler);
    // Static files: every path starting with url_prefix is looked up under folder.
    void static_route(std::string url_prefix, std::filesystem::path folder);
    // Files the resolver names, each answered as a static file, and only those.
    void named_file_route(std::string url_prefix, FileResolver resolver);
    void websocket(std::string path, WebSocketHandler handler);
    // Unmatched requests and missing static files, and handlers that throw.
    void on_not_found(Handler handler);
    void on_error(std::function<boost::asio::awaitable<Response>(const Request&, const std::string& what)> handler);
    // Runs on the loop once the listener has closed.
    void on_shutdown(std::function<void()> handler);

    void start();  // binds and listens on loopback
    void stop();   // closes the listener and every session
    [[nodiscard]] std::uint16_t port() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A free TCP port on loopback, found once at start.
std::uint16_t find_free_port();

}  // namespace kestrova::http
