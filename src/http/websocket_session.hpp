#pragma once
// Internal to src/http. One accepted WebSocket: text messages in, a queue of text
// messages out written one at a time, and on_close exactly once.
#include "http/server_state.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <deque>
#include <memory>

namespace kestrova::http {

class WebSocketSession final : public WebSocket, public std::enable_shared_from_this<WebSocketSession> {
public:
    WebSocketSession(std::shared_ptr<ServerState> state, beast::tcp_stream&& stream, Request handshake,
                     WebSocketHandler handler);
    ~WebSocketSession() override;

    void send(std::string text) override;
    void close() override;
    [[nodiscard]] const Request& handshake() const override { return handshake_; }
    [[nodiscard]] bool sending() const override { return writing_; }
    void on_drained(std::function<void()> listener) override { drained_ = std::move(listener); }
    [[nodiscard]] bool dropped_messages() const override { return dropped_; }

    asio::awaitable<void> run(BeastUpgrade upgrade);

private:
    asio::awaitable<void> write_queued();
    asio::awaitable<void> close_handshake();
    void close_with(beast::websocket::close_code code);
    void close_as_laggard();
    void cut_off_laggard();
    void cut_off();
    void make_room_for(std::size_t bytes);
    void set_queued_bytes(std::size_t bytes);
    void drop_queue();
    void finish();

    // Shared: a write may end after the session's run, and the queue's count with it.
    std::shared_ptr<ServerState> state_;
    beast::websocket::stream<beast::tcp_stream> socket_;
    asio::steady_timer close_guard_;
    Request handshake_;
    WebSocketHandler handler_;
    std::function<void()> drained_;
    std::deque<std::string> queue_;
    std::size_t queued_bytes_ = 0;
    std::size_t counted_bytes_ = 0;  // of queued_bytes_, in the count of all sockets
    beast::websocket::close_code close_code_ = beast::websocket::close_code::normal;
    bool open_ = false;
    bool writing_ = false;
    bool closing_ = false;
    bool finished_ = false;
    bool dropped_ = false;
};

asio::awaitable<void> run_websocket_session(std::shared_ptr<ServerState> state, beast::tcp_stream stream,
                                            BeastUpgrade upgrade, Request handshake, const WebSocketHandler& handler);

}  // namespace kestrova::http
