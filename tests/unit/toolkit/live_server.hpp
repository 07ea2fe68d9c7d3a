#pragma once
// A real server on an ephemeral port with the toolkit installed, its loop on its
// own thread; and a small blocking HTTP and WebSocket client for the tests.
#include "http/server.hpp"
#include "toolkit/json.hpp"
#include "toolkit/page_server.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kestrova::toolkit::testing {

// The run's secret of every LiveServer, so that the clients below act as the window.
inline constexpr const char* live_secret = "fedcba9876543210fedcba9876543210";

class LiveServer {
public:
    explicit LiveServer(PageTimeouts timeouts = {});
    ~LiveServer();
    LiveServer(const LiveServer&) = delete;
    LiveServer& operator=(const LiveServer&) = delete;

    http::Server& server() { return *server_; }
    PageHost& host() { return *host_; }
    void start();
    [[nodiscard]] std::uint16_t port() const { return server_->port(); }

    // Runs f on the loop thread and hands back its result.
    template <class F>
    auto on_loop(F f) -> decltype(f()) {
        std::packaged_task<decltype(f())()> task(std::move(f));
        auto result = task.get_future();
        boost::asio::post(loop_, [&task] { task(); });
        return result.get();
    }

private:
    boost::asio::io_context loop_;
    std::unique_ptr<http::Server> server_;
    std::unique_ptr<PageHost> host_;
    std::thread thread_;
};

struct HttpAnswer {
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

using Headers = std::vector<std::pair<std::string, std::string>>;

// The Cookie header's value that carries live_secret to a server on port.
std::string secret_cookie(std::uint16_t port);

// Sends Host: localhost:PORT unless headers name another Host, and the window's
// cookie unless headers name a Cookie.
HttpAnswer http_request(std::uint16_t port, const std::string& method, const std::string& target,
                        const Headers& headers = {}, const std::string& body = {});

// The page data embedded in a page's HTML.
Json page_data_of(const std::string& html);

class WsClient {
public:
    WsClient(std::uint16_t port, const std::string& target);  // with our own Origin and the cookie
    ~WsClient();
    Json read();  // throws when nothing comes within 5 s, or on close
    void send(const Json& message);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A page's client that sends one message again and again at a steady rate for a
// while, on a thread of its own, reading and dropping whatever the page sends.
class MessageFlood {
public:
    MessageFlood(std::uint16_t port, const std::string& page, const Json& message, int per_second,
                 std::chrono::milliseconds duration);
    ~MessageFlood();
    MessageFlood(const MessageFlood&) = delete;
    MessageFlood& operator=(const MessageFlood&) = delete;

    // Waits for the flood to end; the number of messages sent.
    std::size_t finish();
    [[nodiscard]] bool running() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kestrova::toolkit::testing
