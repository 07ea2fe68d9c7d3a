#include "http/websocket_session.hpp"

#include "http/accept_ranges_filter.hpp"
#include "http/no_sniffing_filter.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/websocket.hpp>
#include <spdlog/spdlog.h>

namespace kestrova::http {
namespace websocket = beast::websocket;
namespace {

// Errors come back as the first element of the result instead of being thrown.
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

template <class Callback, class... Args>
void call_safely(const Callback& callback, const char* what, Args&&... args) {
    if (!callback) return;
    try {
        callback(std::forward<Args>(args)...);
    } catch (const std::exception& e) {
        spdlog::error("Ошибка обработчика WebSocket ({})", what);
        spdlog::error("{}", e.what());
    }
}

}  // namespace

WebSocketSession::WebSocketSession(std::shared_ptr<ServerState> state, beast::tcp_stream&& stream, Request handshake,
                                   WebSocketHandler handler)
    : state_(std::move(state)), socket_(std::move(stream)), close_guard_(socket_.get_executor()),
      handshake_(std::move(handshake)), handler_(std::move(handler)) {
    websocket::stream_base::timeout timeout{};
    timeout.handshake_timeout = std::chrono::seconds(5);
    // Pings keep an idle page's socket alive and find peers that vanished.
    timeout.idle_timeout = std::chrono::seconds(30);
    timeout.keep_alive_pings = true;
    socket_.set_option(timeout);
    socket_.read_message_max(state_->options.websocket_message_limit);
    socket_.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& response) {
            AddAcceptRangesHeaderMiddleware(response);
            forbid_content_sniffing(response);
        }));
}

WebSocketSession::~WebSocketSession() { set_queued_bytes(0); }

asio::awaitable<void> WebSocketSession::run(BeastUpgrade upgrade) {
    const auto self = shared_from_this();
    beast::get_lowest_layer(socket_).expires_never();
    const auto [accept_ec] = co_await socket_.async_accept(upgrade, use_tuple);
    if (accept_ec) {
        spdlog::warn("Не удалось установить соединение WebSocket: {}", accept_ec.message());
        co_return;
    }
    if (state_->stopping) co_return;
    open_ = true;
    state_->websockets.insert(self);
    call_safely(handler_.on_open, "открытие", self);

    beast::flat_buffer buffer;
    for (;;) {
        const auto [read_ec, size] = co_await socket_.async_read(buffer, use_tuple);
        if (read_ec) {
            if (read_ec == websocket::error::message_too_big)
                spdlog::warn("Сообщение WebSocket больше {} байт, соединение закрыто",
                             state_->options.websocket_message_limit);
            break;
        }
        if (!socket_.got_text()) {
            // The protocol is JSON text; binary data is refused as the RFC says.
            buffer.consume(size);
            close_with(websocket::close_code::unknown_data);
            continue;
        }
        std::string text = beast::buffers_to_string(buffer.data());
        buffer.consume(size);
        if (!closing_) call_safely(handler_.on_message, "сообщение", self, std::move(text));
    }
    finish();
}

void WebSocketSession::send(std::string text) {
    if (!open_ || closing_) return;
    if (queued_bytes_ + text.size() > state_->options.websocket_queue_limit) {
        spdlog::warn("Клиент WebSocket не читает сообщения, соединение закрыто");
        close_as_laggard();
        return;
    }
    make_room_for(text.size());
    if (closing_) return;  // this client was the one furthest behind
    set_queued_bytes(queued_bytes_ + text.size());
    queue_.push_back(std::move(text));
    if (writing_) return;
    writing_ = true;
    asio::co_spawn(
        socket_.get_executor(), [self = shared_from_this()] { return self->write_queued(); }, asio::detached);
}

void WebSocketSession::close() { close_with(websocket::close_code::normal); }

// What it missed is gone, so the client is told to load anew (1008), and its page with it.
void WebSocketSession::close_as_laggard() {
    dropped_ = true;
    drop_queue();
    close_with(websocket::close_code::policy_error);
}

// It reads nothing, a close frame included: the message being written goes now,
// not after the close's guard time.
void WebSocketSession::cut_off_laggard() {
    close_as_laggard();
    cut_off();
}

// A reset: what the kernel still holds for a peer that does not read goes with the
// socket, instead of waiting there for a window that never opens.
void WebSocketSession::cut_off() {
    auto& stream = beast::get_lowest_layer(socket_);
    beast::error_code ignored;
    stream.socket().set_option(asio::socket_base::linger(true, 0), ignored);
    stream.close();
}

// Until bytes more fit under the limit of all sockets together, the open socket with
// the most waiting (this one counted with the bytes it is given) is cut off.
void WebSocketSession::make_room_for(std::size_t bytes) {
    const std::size_t limit = state_->options.websocket_total_queue_limit;
    while (state_->websocket_queued_bytes + bytes > limit) {
        WebSocketSession* furthest = nullptr;
        std::size_t most = 0;
        for (const auto& socket : state_->websockets) {
            if (socket->closing_ || !socket->open_) continue;
            const std::size_t waiting = socket->queued_bytes_ + (socket.get() == this ? bytes : 0);
            if (waiting > most) {
                most = waiting;
                furthest = socket.get();
            }
        }
        if (furthest == nullptr) return;
        spdlog::warn("Клиенты WebSocket не читают сообщения: закрыто соединение, которое ждёт больше всех");
        furthest->cut_off_laggard();
    }
}

// A closing socket's bytes leave the count of all: they go within the close's guard
// time, and must not make the open sockets close.
void WebSocketSession::set_queued_bytes(std::size_t bytes) {
    queued_bytes_ = bytes;
    const std::size_t counted = closing_ ? 0 : bytes;
    state_->websocket_queued_bytes -= counted_bytes_;
    state_->websocket_queued_bytes += counted;
    counted_bytes_ = counted;
}

void WebSocketSession::close_with(websocket::close_code code) {
    if (!open_ || closing_) return;
    closing_ = true;
    set_queued_bytes(queued_bytes_);
    close_code_ = code;
    const auto self = shared_from_this();
    if (!writing_)
        asio::co_spawn(
            socket_.get_executor(), [self] { return self->close_handshake(); }, asio::detached);
    // A peer that never answers the close frame (or never reads) is cut off.
    close_guard_.expires_after(std::chrono::seconds(2));
    close_guard_.async_wait([self](const beast::error_code& ec) {
        if (!ec && !self->finished_) self->cut_off();
    });
}

asio::awaitable<void> WebSocketSession::write_queued() {
    socket_.text(true);
    bool failed = false;
    while (!queue_.empty()) {
        const auto [ec, written] = co_await socket_.async_write(asio::buffer(queue_.front()), use_tuple);
        if (ec) {
            // The read side ends the session; stop writing into a dead socket.
            queue_.clear();
            set_queued_bytes(0);
            beast::get_lowest_layer(socket_).close();
            failed = true;
            break;
        }
        if (queue_.empty()) break;  // dropped meanwhile
        set_queued_bytes(queued_bytes_ - queue_.front().size());
        queue_.pop_front();
    }
    writing_ = false;
    if (closing_) {
        if (!finished_) co_await close_handshake();
        co_return;
    }
    // The listener may send again, which starts the next write.
    if (!failed && !finished_) call_safely(drained_, "отправка");
}

asio::awaitable<void> WebSocketSession::close_handshake() {
    const auto [ec] = co_await socket_.async_close(close_code_, use_tuple);
    if (ec) beast::get_lowest_layer(socket_).close();
}

void WebSocketSession::drop_queue() {
    // A message being written stays until its write ends: the write reads from it.
    if (writing_ && !queue_.empty()) queue_.erase(std::next(queue_.begin()), queue_.end());
    else queue_.clear();
    set_queued_bytes(queue_.empty() ? 0 : queue_.front().size());
}

void WebSocketSession::finish() {
    if (finished_) return;
    finished_ = true;
    const auto self = shared_from_this();
    drained_ = nullptr;
    drop_queue();
    close_guard_.cancel();
    state_->websockets.erase(self);
    if (open_) call_safely(handler_.on_close, "закрытие", self);
}

asio::awaitable<void> run_websocket_session(std::shared_ptr<ServerState> state, beast::tcp_stream stream,
                                            BeastUpgrade upgrade, Request handshake, const WebSocketHandler& handler) {
    const auto session = std::make_shared<WebSocketSession>(state, std::move(stream), std::move(handshake), handler);
    co_await session->run(std::move(upgrade));
}

}  // namespace kestrova::http
