/*
 * Gives tests blocking client calls built from coroutines. A call hands a coroutine to run_step,
 * which runs an io_context on the calling thread until the coroutine ends or the limit passes.
 * One-shot exchanges make a new context per call, while StalledClient and WebSocketClient keep
 * theirs beside the socket in Impl, so asynchronous work on those sockets moves forward only
 * inside a call. HTTP answers and WebSocket handshake answers both pass through from_beast into a
 * ClientReply.
 */
#include "test_client.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <future>
#include <stdexcept>

namespace kestrova::test {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

namespace {

constexpr auto limit = 10s;

// Runs one client step on io within the time limit.
template <class T>
T run_step(asio::io_context& io, asio::awaitable<T> step, std::chrono::steady_clock::duration within = limit) {
    // A context that ran out of work in an earlier step stays stopped, and run_for would then
    // return at once without running the new coroutine.
    io.restart();
    auto future = asio::co_spawn(io, std::move(step), asio::use_future);
    io.run_for(within);
    // run_for returns early once the work is done, so the zero wait merely asks which of the two
    // ended it. An exception from the coroutine is stored in the future and rethrown by get().
    if (future.wait_for(0s) != std::future_status::ready) {
        io.stop();
        throw std::runtime_error("client step timed out");
    }
    return future.get();
}

tcp::endpoint endpoint_of(const std::string& address, std::uint16_t port) {
    return {asio::ip::make_address(address), port};
}

ClientReply from_beast(const bhttp::response<bhttp::string_body>& response) {
    ClientReply reply;
    reply.status = static_cast<int>(response.result_int());
    // A repeated field gives one entry per occurrence, so nothing is merged here;
    // ClientReply::header() later returns the first of them.
    for (const auto& field : response)
        reply.headers.push_back({std::string(field.name_string()), std::string(field.value())});
    reply.body = response.body();
    return reply;
}

// The request is taken by value so that the coroutine frame owns it, because the body starts
// running only after this call has returned.
asio::awaitable<ClientReply> fetch_step(std::uint16_t port, ClientRequest request) {
    auto executor = co_await asio::this_coro::executor;
    beast::tcp_stream stream(executor);
    co_await stream.async_connect(endpoint_of(request.address, port), asio::use_awaitable);
    bhttp::request<bhttp::string_body> message;
    // Setting the method as text lets a test send a verb that Beast has no enumerator for.
    message.method_string(request.method);
    message.target(request.target);
    message.version(11);
    message.set(bhttp::field::host, "localhost:" + std::to_string(port));
    if (request.with_secret) message.set(bhttp::field::cookie, secret_cookie_header(port).value);
    // These come after Host and Cookie, and set() replaces, so a caller's header overrides the
    // default. Two entries with the same name leave just the last one.
    for (const auto& header : request.headers) message.set(header.name, header.value);
    message.body() = request.body;
    // Content-Length is computed from the body, so this has to follow the body assignment. An
    // empty POST still announces length 0, while an empty GET carries no length.
    if (!request.body.empty() || request.method == "POST") message.prepare_payload();
    co_await bhttp::async_write(stream, message, asio::use_awaitable);
    beast::flat_buffer buffer;
    bhttp::response_parser<bhttp::string_body> parser;
    // Beast's parser has a default body limit, and a larger reply would fail the read with an
    // error.
    parser.body_limit(boost::none);
    // A HEAD reply may state a Content-Length without sending a body; unless told to skip it, the
    // parser would wait for bytes that never come.
    parser.skip(request.method == "HEAD");
    co_await bhttp::async_read(stream, buffer, parser, asio::use_awaitable);
    co_return from_beast(parser.get());
}

asio::awaitable<std::string> raw_step(std::uint16_t port, std::string bytes) {
    auto executor = co_await asio::this_coro::executor;
    tcp::socket socket(executor);
    co_await socket.async_connect(endpoint_of("127.0.0.1", port), asio::use_awaitable);
    co_await asio::async_write(socket, asio::buffer(bytes), asio::use_awaitable);
    std::string received;
    char chunk[4096];
    for (;;) {
        // With as_tuple the end of the connection arrives as a value instead of an exception, so
        // the bytes collected so far can be returned. Any error ends the loop, a reset as well as
        // an orderly close. A server that keeps the connection open makes run_step throw instead.
        auto [ec, n] = co_await socket.async_read_some(asio::buffer(chunk), asio::as_tuple(asio::use_awaitable));
        received.append(chunk, n);
        if (ec) break;
    }
    co_return received;
}

}  // namespace

http::Header secret_cookie_header(std::uint16_t port) {
    return {"Cookie", "kestrova-" + std::to_string(port) + "=" + test_secret};
}

// Names are compared without regard to case. An absent header and one with an empty value both
// give ""; has_header() tells them apart.
std::string ClientReply::header(std::string_view name) const {
    for (const auto& h : headers)
        if (beast::iequals(h.name, name)) return h.value;
    return {};
}

bool ClientReply::has_header(std::string_view name) const {
    return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return beast::iequals(h.name, name); });
}

// The context lives for one call, so connections are not reused between fetches.
ClientReply fetch(std::uint16_t port, const ClientRequest& request) {
    asio::io_context io;
    return run_step(io, fetch_step(port, request));
}

ClientReply get(std::uint16_t port, const std::string& target, std::vector<http::Header> headers) {
    ClientRequest request;
    request.target = target;
    request.headers = std::move(headers);
    return fetch(port, request);
}

std::string raw_exchange(std::uint16_t port, const std::string& bytes) {
    asio::io_context io;
    return run_step(io, raw_step(port, bytes));
}

// io is declared before socket because the socket is built on it and must be destroyed first.
struct StalledClient::Impl {
    asio::io_context io;
    tcp::socket socket{io};
};

StalledClient::StalledClient(std::uint16_t port, const std::string& partial_request) : impl_(std::make_unique<Impl>()) {
    // Connecting and writing block the calling thread directly, without run_step, and an error in
    // either throws from the constructor.
    impl_->socket.connect(endpoint_of("127.0.0.1", port));
    asio::write(impl_->socket, asio::buffer(partial_request));
}

// Defined here because unique_ptr needs the complete Impl to delete it.
StalledClient::~StalledClient() = default;

bool StalledClient::closed_by_server(std::chrono::seconds within) {
    auto& socket = impl_->socket;
    try {
        return run_step(
            impl_->io,
            [&socket]() -> asio::awaitable<bool> {
                char byte = 0;
                // A one-byte read is enough to notice the close. If the server sends data instead,
                // the read succeeds and the result is false.
                auto [ec, n] = co_await socket.async_read_some(asio::buffer(&byte, 1), asio::as_tuple(asio::use_awaitable));
                co_return ec == asio::error::eof || ec == asio::error::connection_reset;
            }(),
            within);
    } catch (const std::runtime_error&) {
        // Errors of the read itself come back as values, so what lands here is run_step's timeout:
        // the connection is still open.
        return false;
    }
}

struct WebSocketClient::Impl {
    asio::io_context io;
    websocket::stream<beast::tcp_stream> socket{io};
    ClientReply handshake;
    beast::flat_buffer buffer;
};

WebSocketClient::WebSocketClient(std::uint16_t port, std::string target, std::string origin, std::string host,
                                 bool with_secret)
    : impl_(std::make_unique<Impl>()) {
    const auto own = "localhost:" + std::to_string(port);
    if (host.empty()) host = own;
    if (origin.empty()) origin = "http://" + own;
    const auto cookie = with_secret ? secret_cookie_header(port).value : std::string();
    // Beast calls the decorator while it builds the upgrade request, so it must be set before the
    // handshake. It captures copies because the stream keeps it after the constructor's locals are
    // gone.
    impl_->socket.set_option(websocket::stream_base::decorator([origin, cookie](websocket::request_type& request) {
        if (origin != "-") request.set(bhttp::field::origin, origin);
        if (!cookie.empty()) request.set(bhttp::field::cookie, cookie);
    }));
    auto& impl = *impl_;
    // The coroutine reads its captures through the lambda object, a temporary that lasts until the
    // end of this full expression. run_step therefore has to run it within the same expression.
    impl.handshake = run_step(impl.io, [&impl, port, host, target]() -> asio::awaitable<ClientReply> {
        co_await beast::get_lowest_layer(impl.socket).async_connect(endpoint_of("127.0.0.1", port), asio::use_awaitable);
        websocket::response_type response;
        // A refused upgrade is an error to Beast, yet the response is filled in. Dropping the
        // error lets a test see, for example, status 404 through handshake(), whereas a failed
        // connect above still throws.
        co_await impl.socket.async_handshake(response, host, target, asio::as_tuple(asio::use_awaitable));
        co_return from_beast(response);
    }());
}

WebSocketClient::~WebSocketClient() = default;

const ClientReply& WebSocketClient::handshake() const { return impl_->handshake; }

void WebSocketClient::send(const std::string& text) {
    auto& impl = *impl_;
    run_step(impl.io, [&impl, &text]() -> asio::awaitable<void> {
        co_await impl.socket.async_write(asio::buffer(text), asio::use_awaitable);
    }());
}

void WebSocketClient::send_binary(const std::string& bytes) {
    auto& impl = *impl_;
    impl.socket.binary(true);
    run_step(impl.io, [&impl, &bytes]() -> asio::awaitable<void> {
        co_await impl.socket.async_write(asio::buffer(bytes), asio::use_awaitable);
    }());
    // The frame type is a setting of the stream, not of one write, so without this a later send()
    // would go out as binary.
    impl.socket.text(true);
}

std::string WebSocketClient::receive(std::chrono::seconds within) {
    auto& impl = *impl_;
    return run_step(
        impl.io,
        [&impl]() -> asio::awaitable<std::string> {
            const auto n = co_await impl.socket.async_read(impl.buffer, asio::use_awaitable);
            std::string text = beast::buffers_to_string(impl.buffer.data());
            // The buffer outlives the call and async_read appends to it. Without consuming, a
            // message "a" followed by "b" would make the second receive return "ab".
            impl.buffer.consume(n);
            co_return text;
        }(),
        within);
}

bool WebSocketClient::closed_by_server(std::chrono::seconds within) {
    auto& impl = *impl_;
    try {
        return run_step(
            impl.io,
            [&impl]() -> asio::awaitable<bool> {
                for (;;) {
                    // Messages that arrive before the close are read and thrown away, so a test
                    // that cares about them must call receive() first. Reading is also what makes
                    // Beast process the close frame and answer it.
                    auto [ec, n] = co_await impl.socket.async_read(impl.buffer, asio::as_tuple(asio::use_awaitable));
                    impl.buffer.consume(n);
                    if (ec) co_return true;
                }
            }(),
            within);
    } catch (const std::runtime_error&) {
        return false;
    }
}

// Beast stores the reason when it takes in the close frame during a read, so let
// closed_by_server() or a failing receive() run first.
int WebSocketClient::close_code() const { return static_cast<int>(impl_->socket.reason().code); }

void WebSocketClient::close() {
    auto& impl = *impl_;
    run_step(impl.io, [&impl]() -> asio::awaitable<void> {
        // The result is ignored because the peer may already be gone. Beast sends the close frame
        // and then waits for the peer's, discarding messages in between.
        co_await impl.socket.async_close(websocket::close_code::normal, asio::as_tuple(asio::use_awaitable));
    }());
}

}  // namespace kestrova::test
