#pragma once
// A WebSocket that records what the page sends, and a loop runner that waits for
// a condition instead of sleeping.
#include "http/server.hpp"
#include "toolkit/json.hpp"

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace kestrova::toolkit::testing {

class RecordingSocket : public http::WebSocket {
public:
    void send(std::string text) override { sent.push_back(Json::parse(text)); }
    void close() override { closed = true; }
    [[nodiscard]] const http::Request& handshake() const override { return request; }
    // A client that has not yet taken in what was sent: busy until drain().
    [[nodiscard]] bool sending() const override { return busy; }
    void on_drained(std::function<void()> listener) override { drained = std::move(listener); }
    void drain() {
        busy = false;
        if (drained) drained();
    }

    [[nodiscard]] std::vector<Json> of_type(const std::string& type) const {
        std::vector<Json> out;
        for (const auto& message : sent)
            if (message["type"] == type) out.push_back(message);
        return out;
    }
    [[nodiscard]] std::vector<std::string> types() const {
        std::vector<std::string> out;
        for (const auto& message : sent) out.push_back(message["type"].get<std::string>());
        return out;
    }

    std::vector<Json> sent;
    bool closed = false;
    bool busy = false;
    std::function<void()> drained;
    http::Request request;
};

// Runs the loop until done() holds or the limit passes; returns done().
template <class Done>
bool run_until(boost::asio::io_context& loop, Done done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        loop.restart();
        loop.run_one_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Runs everything that is ready now (the end of the current loop turn included).
inline void settle(boost::asio::io_context& loop) {
    loop.restart();
    loop.poll();
}

}  // namespace kestrova::toolkit::testing
