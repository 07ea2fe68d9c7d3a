#include "http/http_session.hpp"

#include "http/incoming_request.hpp"
#include "http/reply_sending.hpp"
#include "http/request_dispatch.hpp"
#include "http/websocket_session.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <spdlog/spdlog.h>

namespace kestrova::http {
namespace {

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

// Lets stop() close this connection while it is registered.
class StreamRegistration {
public:
    StreamRegistration(ServerState& state, beast::tcp_stream& stream) : state_(state), stream_(&stream) {
        state_.http_streams.insert(stream_);
    }
    ~StreamRegistration() { release(); }
    StreamRegistration(const StreamRegistration&) = delete;
    StreamRegistration& operator=(const StreamRegistration&) = delete;
    void release() {
        if (stream_) state_.http_streams.erase(stream_);
        stream_ = nullptr;
    }

private:
    ServerState& state_;
    beast::tcp_stream* stream_;
};

std::optional<Reply> read_failure_reply(const beast::error_code& ec) {
    if (ec == bhttp::error::header_limit || ec == bhttp::error::body_limit)
        return text_reply(bhttp::status::payload_too_large, "Запрос слишком велик");
    // The parser's other errors (bad method, target, field, chunk…) mean a
    // malformed request; a closed connection or a timeout leaves nobody to answer.
    const auto& parser_errors = bhttp::make_error_code(bhttp::error::bad_target).category();
    if (ec.category() == parser_errors && ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message)
        return text_reply(bhttp::status::bad_request, "Неверный запрос");
    return std::nullopt;
}

}  // namespace

asio::awaitable<void> run_http_session(std::shared_ptr<ServerState> state, tcp::socket socket) {
    beast::tcp_stream stream(std::move(socket));
    StreamRegistration registration(*state, stream);
    beast::flat_buffer buffer;
    for (;;) {
        bhttp::request_parser<bhttp::string_body> parser;
        parser.header_limit(ServerState::header_limit);
        parser.body_limit(state->options.body_limit);
        stream.expires_after(state->options.request_timeout);
        const auto [read_ec, read_bytes] = co_await bhttp::async_read(stream, buffer, parser, use_tuple);
        if (read_ec) {
            if (auto reply = read_failure_reply(read_ec); reply && !state->stopping)
                co_await send_reply(stream, std::move(*reply), 11, false, false);
            break;
        }
        stream.expires_never();
        auto& beast_request = parser.get();
        const bool head_only = beast_request.method() == bhttp::verb::head;
        auto request = incoming_request(beast_request);
        if (!request) {
            co_await send_reply(stream, text_reply(bhttp::status::bad_request, "Неверный запрос"),
                                beast_request.version(), false, false);
            break;
        }
        if (beast::websocket::is_upgrade(beast_request)) {
            if (const auto* handler = state->router.find_websocket(request->path)) {
                if (auto refusal = refusal_for(*state, *request, true)) {
                    co_await send_reply(stream, std::move(*refusal), beast_request.version(), false, false);
                    break;
                }
                registration.release();
                co_await run_websocket_session(state, std::move(stream), std::move(beast_request), std::move(*request),
                                               *handler);
                co_return;
            }
        }
        auto reply = co_await dispatch_request(*state, *request);
        if (state->stopping) break;  // stop() closed this connection meanwhile
        if (!co_await send_reply(stream, std::move(reply), beast_request.version(), beast_request.keep_alive(),
                                 head_only))
            break;
    }
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
}

}  // namespace kestrova::http
