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
    std::string body;  // request body of a whole-body route; bounded by the server's limit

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

// One read of a request body that is taken as it arrives.
struct BodyPiece {
    std::string_view bytes;  // valid until the next read
    bool end = false;        // the whole body has been read
    std::string failure;     // set when reading failed: the client went, stalled or sent too much
};

// A request body read piece by piece, so that a body of any size passes through a
// small buffer. Use only on the server's loop, and only while the handler runs.
class BodyReader {
public:
    virtual ~BodyReader() = default;
    virtual boost::asio::awaitable<BodyPiece> read() = 0;
    // The length the request declared (Content-Length); none for a chunked body.
    [[nodiscard]] virtual std::optional<std::uint64_t> declared_length() const = 0;
};

// A route that takes its body through a reader instead of whole in Request::body.
// Whatever the handler answers, a body that could not be read gets no answer
// (the client is gone) or 413, and a body left unread closes the connection.
using StreamingHandler = std::function<boost::asio::awaitable<Response>(const Request&, BodyReader&)>;

// Who may use a route. Any program and any web page on the machine can reach
// loopback; the run's secret tells the program's own pages from them.
enum class Access {
    open,       // public content: the product's files, the client's assets
    own_pages,  // needs the run's secret, as the cookie the main page set or as ?token=
    // As own_pages, and asked for only by the user or a page of our own origin: a page
    // whose build costs, which pages elsewhere on localhost must not set off.
    own_window,
};

// How long browsers may keep a static route's files.
enum class Caching {
    revalidate,  // asked again each time (files that change in place)
    immutable,   // kept for a year: the route's path changes whenever a file does
};

struct RouteOptions {
    std::vector<std::string> methods{"GET", "HEAD"};  // others get 405 with Allow
    std::uint64_t body_limit = 0;                     // larger bodies get 413 before they are read
    Access access = Access::open;
};

// One accepted WebSocket. Thread-affine: use only on the server's loop.
class WebSocket {
public:
    virtual ~WebSocket() = default;
    virtual void send(std::string text) = 0;  // queued; sent in order
    virtual void close() = 0;
    [[nodiscard]] virtual const Request& handshake() const = 0;

    // Backpressure: true while something given to send() is not yet written out, so
    // a sender may hold back what a later message would make stale.
    [[nodiscard]] virtual bool sending() const { return false; }
    // Runs each time everything given to send() has been written out; nullptr: no more.
    virtual void on_drained(std::function<void()> listener) { (void)listener; }
    // True once messages were dropped unsent because the client did not read them.
    [[nodiscard]] virtual bool dropped_messages() const { return false; }
};

struct WebSocketHandler {
    std::function<void(std::shared_ptr<WebSocket>)> on_open;
    std::function<void(const std::shared_ptr<WebSocket>&, std::string)> on_message;
    std::function<void(const std::shared_ptr<WebSocket>&)> on_close;
};

struct ServerOptions {
    std::string host = "localhost";
    std::uint16_t port = 0;                             // 0: an ephemeral port, see Server::port()
    std::uint64_t body_limit = 512ull * 1024 * 1024;    // no whole-body route takes a larger request body
    std::chrono::milliseconds request_timeout{30'000};  // to receive one whole request
    // A new connection must send its first request head within this time.
    std::chrono::milliseconds first_request_timeout{5'000};
    // The largest WebSocket message taken in; a larger one closes the socket.
    std::size_t websocket_message_limit = 1024 * 1024;
    // Bytes waiting to go out on one WebSocket; a client that lets more pile up
    // does not read and is closed (code 1008), so it reconnects and reloads.
    std::size_t websocket_queue_limit = 16 * 1024 * 1024;
    // Bytes waiting on all WebSockets together: many clients that each stay under the
    // limit above must not add up to the machine's memory. Past it, the clients that
    // have the most waiting are closed first, as above.
    std::size_t websocket_total_queue_limit = 256 * 1024 * 1024;
    // The run's secret; made at random when empty.
    std::string secret;
};

class Server {
public:
    Server(boost::asio::io_context& loop, ServerOptions options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // An exact path ("/") or, ending in '/', a prefix ("/_page/"). Longest match wins.
    void route(std::string path, Handler handler, RouteOptions options = {});
    // The same, with the body read as it arrives; only the route's own limit bounds it.
    void streaming_route(std::string path, StreamingHandler handler, RouteOptions options = {});
    // Static files: every path starting with url_prefix is looked up under folder.
    void static_route(std::string url_prefix, std::filesystem::path folder, Access access = Access::open,
                      Caching caching = Caching::revalidate);
    // Files the resolver names, each answered as a static file, and only those.
    void named_file_route(std::string url_prefix, FileResolver resolver, Access access = Access::open);
    void websocket(std::string path, WebSocketHandler handler, Access access = Access::open);
    // Unmatched requests and missing static files, and handlers that throw.
    void on_not_found(Handler handler);
    void on_error(std::function<boost::asio::awaitable<Response>(const Request&, const std::string& what)> handler);
    // Runs on the loop once the listener has closed.
    void on_shutdown(std::function<void()> handler);

    void start();  // binds and listens on loopback
    void stop();   // closes the listener and every session
    [[nodiscard]] std::uint16_t port() const;
    // The run's secret, which the window's address carries (?token=SECRET).
    [[nodiscard]] const std::string& secret() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A free TCP port on loopback, found once at start.
std::uint16_t find_free_port();

}  // namespace kestrova::http
