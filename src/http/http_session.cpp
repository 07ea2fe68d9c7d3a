/*
 * Serves one client connection from its first request to its close, as a coroutine that loops over
 * the requests. Each turn reads only the head, checks host and admission, and then takes one of
 * three ways: hand the stream to a WebSocket session, let a streaming handler pull the body
 * itself, or read the body into memory and dispatch. Checking before the body is read lets a
 * refused request be answered without receiving it. Leaving the loop closes the connection;
 * staying in it requires that the body was read to its end.
 */
#include "http/http_session.hpp"

#include "http/incoming_request.hpp"
#include "http/reply_sending.hpp"
#include "http/request_admission.hpp"
#include "http/request_dispatch.hpp"
#include "http/run_secret.hpp"
#include "http/streamed_body.hpp"
#include "http/websocket_session.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/write.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <spdlog/spdlog.h>

namespace kestrova::http {
namespace {

// Makes awaited operations return their error code in a tuple instead of throwing, so a dropped
// connection is ordinary control flow here.
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

// Lets stop() close this connection while it is registered, and the table close
// it to make room when it waits idle.
class ConnectionRegistration {
public:
    // The table keeps the stream's address, so the stream must neither move nor die while
    // registered.
    ConnectionRegistration(ConnectionTable& table, beast::tcp_stream& stream)
        : table_(table), id_(table.add(stream)), registered_(true) {}
    ~ConnectionRegistration() { release(); }
    ConnectionRegistration(const ConnectionRegistration&) = delete;
    ConnectionRegistration& operator=(const ConnectionRegistration&) = delete;
    void waiting(bool waiting) {
        if (registered_) table_.set_waiting(id_, waiting);
    }
    // May be called early and again by the destructor: the flag keeps the second call from using
    // an id that remove has already invalidated.
    void release() {
        if (registered_) table_.remove(id_);
        registered_ = false;
    }

private:
    ConnectionTable& table_;
    ConnectionTable::Id id_;
    bool registered_;
};

// The two limits are tested first because they share the parser's error category and would
// otherwise come out as a plain bad request. No value means the connection is closed without an
// answer.
std::optional<Reply> read_failure_reply(const beast::error_code& ec) {
    if (ec == bhttp::error::header_limit)
        return text_reply(bhttp::status::request_header_fields_too_large, "Заголовки запроса слишком велики");
    if (ec == bhttp::error::body_limit) return text_reply(bhttp::status::payload_too_large, "Запрос слишком велик");
    // The parser's other errors (bad method, target, field, chunk…) mean a
    // malformed request; a closed connection or a timeout leaves nobody to answer.
    const auto& parser_errors = bhttp::make_error_code(bhttp::error::bad_target).category();
    if (ec.category() == parser_errors && ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message)
        return text_reply(bhttp::status::bad_request, "Неверный запрос");
    return std::nullopt;
}

// A client that asked may now send the body (curl does before large uploads, and
// waits a second when nobody answers).
asio::awaitable<bool> let_body_come(beast::tcp_stream& stream, const bhttp::request_header<>& head) {
    // Without the header the field reads as empty, so nothing is sent and the body is simply
    // expected. False means that the interim answer could not be written and the connection is of
    // no more use.
    if (!beast::iequals(head[bhttp::field::expect], "100-continue")) co_return true;
    static constexpr std::string_view go_on = "HTTP/1.1 100 Continue\r\n\r\n";
    const auto [ec, written] = co_await asio::async_write(stream, asio::buffer(go_on), use_tuple);
    co_return !ec;
}

// After answering a request whose body was left unread: what is still on its way is
// read and dropped for a while, so that closing does not reset the connection
// before the client has read the answer.
asio::awaitable<void> drop_rest_of_body(beast::tcp_stream& stream) {
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    // Set once, outside the loop, so five seconds bound the whole draining; a client that keeps
    // sending cannot extend them. The loop also ends when the client closes.
    stream.expires_after(std::chrono::seconds(5));
    std::vector<char> sink(64 * 1024);
    for (;;) {
        const auto [ec, read] = co_await stream.async_read_some(asio::buffer(sink), use_tuple);
        if (ec) break;
    }
}

}  // namespace

asio::awaitable<void> run_http_session(std::shared_ptr<ServerState> state, tcp::socket socket) {
    beast::tcp_stream stream(std::move(socket));
    // Declared after the stream and so destroyed before it, which takes the entry out of the table
    // while the stream still exists.
    ConnectionRegistration registration(state->connections, stream);
    // Lives across requests: a read may bring in bytes beyond the current request, and the next
    // turn starts with them.
    beast::flat_buffer buffer;
    std::string output;
    // Answers and closes: the body of a refused request is never read.
    auto refuse = [&](Reply reply, unsigned version) -> asio::awaitable<void> {
        if (!state->stopping) co_await send_reply(stream, std::move(reply), version, false, false, output);
    };
    for (bool first = true;; first = false) {
        bhttp::request_parser<bhttp::empty_body> head_parser;
        head_parser.header_limit(ServerState::header_limit);
        head_parser.body_limit(boost::none);  // each route has its own, checked below
        const auto& options = state->options;
        // A new connection gets the shorter of the two times: with 10 and 30 seconds, 10 for the
        // first head and 30 for later ones.
        stream.expires_after(first ? std::min(options.first_request_timeout, options.request_timeout)
                                   : options.request_timeout);
        // Only during this read may the table close the connection to make room; once the head has
        // come, the request is in work and must not be cut off.
        registration.waiting(true);
        const auto [head_ec, head_bytes] = co_await bhttp::async_read_header(stream, buffer, head_parser, use_tuple);
        registration.waiting(false);
        if (head_ec) {
            // No usable head was parsed, so the answer goes out as HTTP/1.1, which Beast writes as
            // 11.
            if (auto reply = read_failure_reply(head_ec)) co_await refuse(std::move(*reply), 11);
            break;
        }
        const auto& head = head_parser.get();
        const unsigned version = head.version();
        auto request = incoming_request(head);
        if (!request) {
            co_await refuse(text_reply(bhttp::status::bad_request, "Неверный запрос"), version);
            break;
        }
        if (auto refusal = host_refusal(*state, head)) {
            co_await refuse(std::move(*refusal), version);
            break;
        }
        if (beast::websocket::is_upgrade(head)) {
            // An upgrade request for a path without a WebSocket route goes on below as an ordinary
            // request.
            if (const auto* route = state->router.find_websocket(request->path)) {
                if (auto refusal = upgrade_refusal(*state, *request, *route)) {
                    co_await refuse(std::move(*refusal), version);
                    break;
                }
                // Has to come before the stream is moved, or the table would keep a pointer to the
                // moved-from object.
                registration.release();
                co_await run_websocket_session(state, std::move(stream), BeastUpgrade(head), std::move(*request),
                                               route->handler);
                co_return;
            }
        }
        const auto match = state->router.find(request->path);
        // Empty when the request declares no length, as with a chunked body; the body limit then
        // has to catch an oversized body during reading.
        const auto length = head_parser.content_length();
        auto admission =
            admit_request(*state, *request, match, length ? std::optional<std::uint64_t>(*length) : std::nullopt);
        if (admission.refusal) {
            co_await refuse(std::move(*admission.refusal), version);
            break;
        }
        // Comes after admission, so a client that waits for permission never sends the body of a
        // refused request.
        if (!co_await let_body_come(stream, head)) break;
        if (match.streaming) {
            // Taken now because head refers into head_parser, which the next statement moves away.
            const bool head_only = head.method() == bhttp::verb::head;
            StreamedBody body(stream, buffer, std::move(head_parser), admission.body_limit,
                              state->options.request_timeout);
            auto reply = co_await dispatch_streamed_request(*state, *request, *match.streaming, body,
                                                            admission.gets_error_pages);
            if (state->stopping) break;
            // When the body failed to arrive, the handler's reply is dropped and the client is
            // told about the read failure instead, if anyone is left to tell.
            if (body.error()) {
                if (auto failure = read_failure_reply(body.error())) co_await refuse(std::move(*failure), version);
                break;
            }
            if (admission.hands_over_secret)
                reply.head.set(bhttp::field::set_cookie, secret_cookie(state->options.secret, state->port));
            // Unread body bytes would be parsed as the start of the next request, so the
            // connection is kept only after a complete body.
            const bool read_whole = body.done();
            // True only when the connection may take another request.
            const bool go_on =
                co_await send_reply(stream, std::move(reply), version, read_whole && body.keep_alive(), head_only, output);
            if (!read_whole) {
                co_await drop_rest_of_body(stream);
                co_return;
            }
            if (!go_on) break;
            continue;
        }
        // The head is already parsed; this parser continues from it with a body type that collects
        // into a string.
        bhttp::request_parser<bhttp::string_body> parser(std::move(head_parser));
        parser.body_limit(admission.body_limit);
        // A request without a body is complete after its head, and reading on would wait for data
        // that never comes.
        if (!parser.is_done()) {
            stream.expires_after(state->options.request_timeout);  // for the body
            const auto [body_ec, body_bytes] = co_await bhttp::async_read(stream, buffer, parser, use_tuple);
            if (body_ec) {
                if (auto reply = read_failure_reply(body_ec)) co_await refuse(std::move(*reply), version);
                break;
            }
        }
        // A tcp_stream keeps its deadline until it is changed; lifting it keeps the handler's time
        // from counting against the body's.
        stream.expires_never();
        auto& message = parser.get();
        const bool head_only = message.method() == bhttp::verb::head;
        const bool keep_alive = message.keep_alive();
        // Moves the body out without copying; the method and keep-alive flag were read from the
        // message beforehand.
        request->body = std::move(message.body());
        auto reply = co_await dispatch_request(*state, *request, match, admission.gets_error_pages);
        if (state->stopping) break;  // stop() closed this connection meanwhile
        if (admission.hands_over_secret)
            reply.head.set(bhttp::field::set_cookie, secret_cookie(state->options.secret, state->port));
        if (!co_await send_reply(stream, std::move(reply), version, keep_alive, head_only, output)) break;
    }
    // Reached by each break above. The two early returns skip it: one has given the stream away,
    // the other has already shut down sending. An error is ignored, since the connection may be
    // closed by now.
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
}

}  // namespace kestrova::http
