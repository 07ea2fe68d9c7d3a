#pragma once
// An in-process server on an ephemeral port with its loop on its own thread, and
// a scratch folder that is removed afterwards.
#include "http/server.hpp"

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

namespace kestrova::test {

class TestServer {
public:
    explicit TestServer(http::ServerOptions options = {});
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    http::Server& server() { return server_; }
    void start();
    [[nodiscard]] std::uint16_t port() const { return server_.port(); }
    // stop() and wait for loop.run() to return.
    bool stop_and_wait(std::chrono::seconds limit = std::chrono::seconds(10));

private:
    boost::asio::io_context loop_;
    http::Server server_;
    std::thread thread_;
    std::future<void> finished_;
};

// Writes a file, making its folders.
std::filesystem::path write_file(const std::filesystem::path& file, const std::string& content);

// A handler that answers with a fixed text.
http::Handler text_handler(std::string text, int status = 200);

}  // namespace kestrova::test

namespace kestrova::test {

// Polls a condition that another thread makes true; false when the limit passes.
template <class Condition>
bool wait_until(Condition condition, std::chrono::seconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace kestrova::test
