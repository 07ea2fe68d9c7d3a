/*
 * Runs a real server on a thread of its own and talks to it over TCP from the test's thread.
 * LiveServer builds everything first and serves only after start(); its destructor takes the
 * server down on the loop thread before it ends the loop. The clients each have a separate
 * io_context and send the cookie that carries the server's secret. HTTP requests use a new
 * connection each time, while the two WebSocket clients share one handshake and keep their
 * connection open.
 */
#include "live_server.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace kestrova::toolkit::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

// Nothing runs yet, so a test can still set up server() and host() from its own thread before
// start(). The host is built on the server and therefore comes second.
LiveServer::LiveServer(PageTimeouts timeouts) {
    http::ServerOptions options;
    options.secret = live_secret;
    server_ = std::make_unique<http::Server>(loop_, options);
    host_ = std::make_unique<PageHost>(loop_, *server_,
                                       ToolkitOptions{KESTROVA_BINARY_DIR "/stage/_internal/web", timeouts});
}

void LiveServer::start() {
    server_->start();
    thread_ = std::thread([this] {
        // Without the guard run() would return as soon as nothing was pending, and a later
        // on_loop() would wait for ever for its result.
        auto work = asio::make_work_guard(loop_);
        loop_.run();
    });
}

LiveServer::~LiveServer() {
    // Without start() there is no loop thread, and on_loop() would never return.
    if (thread_.joinable()) {
        // The loop thread may be using the server and the host, so they are stopped and destroyed
        // there. on_loop() waits for that, so the loop is stopped only afterwards.
        on_loop([this] {
            server_->stop();
            host_.reset();
            return 0;
        });
        loop_.stop();
        thread_.join();
    }
}

namespace {

// Blocking reads give up after five seconds instead of hanging the test.
void limit_reads(tcp::socket& socket) {
    timeval limit{5, 0};
    ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}

tcp::socket connected(asio::io_context& io, std::uint16_t port) {
    tcp::socket socket(io);
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    limit_reads(socket);
    return socket;
}

}  // namespace

// The port is part of the cookie's name: for port 8080 it is kestrova-8080.
std::string secret_cookie(std::uint16_t port) { return "kestrova-" + std::to_string(port) + "=" + live_secret; }

HttpAnswer http_request(std::uint16_t port, const std::string& method, const std::string& target,
                        const Headers& headers, const std::string& body) {
    asio::io_context io;
    auto socket = connected(io, port);
    // Beast writes the HTTP version as a number, 11 for 1.1.
    beast::http::request<beast::http::string_body> request(beast::http::string_to_verb(method), target, 11);
    request.set(beast::http::field::host, "localhost:" + std::to_string(port));
    request.set(beast::http::field::cookie, secret_cookie(port));
    // set() replaces a field of the same name, which is how the caller's headers override the two
    // defaults above. Of two entries with one name the later wins.
    for (const auto& [name, value] : headers) request.set(name, value);
    request.body() = body;
    // Derives Content-Length from the body, so it must come after the body is set.
    request.prepare_payload();
    beast::http::write(socket, request);

    beast::flat_buffer buffer;
    beast::http::response_parser<beast::http::string_body> parser;
    // Allows bodies up to 1 GiB, far above the limit Beast sets by default.
    parser.body_limit(1024 * 1024 * 1024);
    beast::http::read(socket, buffer, parser);
    const auto& response = parser.get();
    HttpAnswer answer;
    answer.status = static_cast<int>(response.result_int());
    for (const auto& field : response) {
        std::string name(field.name_string());
        // The parameter is unsigned char because tolower is undefined for negative values. Of a
        // header sent more than once the map keeps the last value.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        answer.headers[name] = std::string(field.value());
    }
    answer.body = response.body();
    return answer;
}

Json page_data_of(const std::string& html) {
    const std::string open = "<script id=\"page-data\" type=\"application/json\">";
    const auto start = html.find(open);
    if (start == std::string::npos) throw std::runtime_error("no page data in the HTML");
    const auto end = html.find("</script>", start);
    // With start at 10, an opening tag of 5 characters and end at 40, the data begins at 15 and is
    // 25 characters long.
    return Json::parse(html.substr(start + open.size(), end - start - open.size()));
}

namespace {

using PageSocket = beast::websocket::stream<tcp::socket>;

// The handshake as the page's own client makes it: our Origin and the window's cookie.
void open_page_socket(asio::io_context& io, PageSocket& stream, std::uint16_t port, const std::string& target) {
    stream.next_layer() = connected(io, port);
    const auto host = "localhost:" + std::to_string(port);
    const auto cookie = secret_cookie(port);
    // The stream stores this function and calls it on the upgrade request, so it holds copies of
    // both strings and must be set before the handshake.
    stream.set_option(beast::websocket::stream_base::decorator([host, cookie](beast::websocket::request_type& request) {
        request.set(beast::http::field::origin, "http://" + host);
        request.set(beast::http::field::cookie, cookie);
    }));
    stream.handshake(host, target);
}

}  // namespace

struct WsClient::Impl {
    asio::io_context io;
    // Declared after io, so that it is built on a living context and destroyed before it.
    PageSocket stream{io};
};

WsClient::WsClient(std::uint16_t port, const std::string& target) : impl_(std::make_unique<Impl>()) {
    open_page_socket(impl_->io, impl_->stream, port, target);
}

WsClient::~WsClient() {
    // The connection may be gone already, and a destructor must not throw.
    beast::error_code ignored;
    impl_->stream.close(beast::websocket::close_code::normal, ignored);
}

Json WsClient::read() {
    // A blocking read would wait for ever on a server that sends nothing; this one
    // gives up after five seconds.
    beast::flat_buffer buffer;
    // Empty until the handler has run, which tells a timeout from a read that ended without an
    // error.
    std::optional<beast::error_code> result;
    impl_->stream.async_read(buffer, [&result](beast::error_code error, std::size_t) { result = error; });
    // A context that has run out of work stays stopped, and without this the second read() would
    // return from run_for at once.
    impl_->io.restart();
    impl_->io.run_for(std::chrono::seconds(5));
    if (!result) {
        // The pending read refers to buffer and result on this stack, so its handler must have run
        // before the exception leaves the function.
        impl_->stream.next_layer().cancel();
        impl_->io.restart();
        impl_->io.run();
        throw std::runtime_error("no message from the server within 5 s");
    }
    if (*result) throw beast::system_error(*result);
    return Json::parse(beast::buffers_to_string(buffer.data()));
}

void WsClient::send(const Json& message) {
    impl_->stream.text(true);
    impl_->stream.write(asio::buffer(message.dump()));
}

struct MessageFlood::Impl {
    asio::io_context io;
    PageSocket stream{io};
    // The writes refer to this text without copying it, so it must stay unchanged while the flood
    // runs.
    std::string text;
    // Atomic, as is running, because the test's thread reads them while the flood's thread writes.
    std::atomic<std::size_t> sent{0};
    std::atomic<bool> running{true};
    std::thread thread;

    asio::awaitable<void> write_all(int per_second, std::chrono::milliseconds duration) {
        constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
        constexpr auto tick = std::chrono::milliseconds(1);
        // Whole messages per tick of 1 ms: 5000 a second gives 5. The least is one per tick, so
        // 1000 a second is the slowest rate.
        const int per_tick = std::max(1, per_second / 1000);
        asio::steady_timer timer(io);
        const auto start = std::chrono::steady_clock::now();
        // Each tick's share goes out on time; a late tick catches up.
        for (auto next = start; next < start + duration; next += tick) {
            for (int i = 0; i < per_tick; ++i) {
                const auto [error, written] = co_await stream.async_write(asio::buffer(text), use_tuple);
                if (error) co_return;
                ++sent;
            }
            // The deadline is counted from the start and not from now, so delays do not add up. A
            // deadline already past ends the wait at once.
            timer.expires_at(next + tick);
            co_await timer.async_wait(use_tuple);
        }
        // Closing also ends the pending read in read_all(), and with both coroutines done the
        // context's run() returns.
        co_await stream.async_close(beast::websocket::close_code::normal, use_tuple);
    }

    asio::awaitable<void> read_all() {
        beast::flat_buffer buffer;
        for (;;) {
            const auto [error, size] = co_await stream.async_read(buffer, asio::as_tuple(asio::use_awaitable));
            if (error) co_return;
            // Dropping each message keeps the buffer from growing for as long as the flood lasts.
            buffer.consume(size);
        }
    }
};

MessageFlood::MessageFlood(std::uint16_t port, const std::string& page, const Json& message, int per_second,
                           std::chrono::milliseconds duration)
    : impl_(std::make_unique<Impl>()) {
    // The handshake is made on the caller's thread, so a failure throws here before there is a
    // thread to join.
    open_page_socket(impl_->io, impl_->stream, port, "/_ws?page=" + page);
    impl_->stream.text(true);
    impl_->text = message.dump();
    Impl& impl = *impl_;
    asio::co_spawn(impl.io, impl.write_all(per_second, duration), asio::detached);
    asio::co_spawn(impl.io, impl.read_all(), asio::detached);
    impl.thread = std::thread([&impl] {
        impl.io.run();
        impl.running = false;
    });
}

MessageFlood::~MessageFlood() {
    if (!impl_->thread.joinable()) return;
    // Reached when finish() was not called: the flood is cut short, and the thread is joined
    // before the state it uses is freed.
    impl_->io.stop();
    impl_->thread.join();
}

std::size_t MessageFlood::finish() {
    // A second call finds nothing to join and returns the same number.
    if (impl_->thread.joinable()) impl_->thread.join();
    return impl_->sent;
}

bool MessageFlood::running() const { return impl_->running; }

}  // namespace kestrova::toolkit::testing
