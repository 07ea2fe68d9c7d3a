/*
 * Runs a server inside the test process, with its event loop on a second thread. The loop thread
 * fulfils a promise when run() returns, which lets stop_and_wait() put a limit on the wait that a
 * plain join lacks. The destructor uses the same path and falls back to stopping the loop by
 * force.
 */
#include "test_server.hpp"

#include "test_client.hpp"

#include <fstream>

namespace kestrova::test {

namespace {

http::ServerOptions with_test_secret(http::ServerOptions options) {
    if (options.secret.empty()) options.secret = test_secret;
    return options;
}

}  // namespace

TestServer::TestServer(http::ServerOptions options) : server_(loop_, with_test_secret(std::move(options))) {}

TestServer::~TestServer() {
    if (thread_.joinable()) {
        stop_and_wait();
        if (thread_.joinable()) {
            loop_.stop();
            thread_.join();
        }
    }
}

void TestServer::start() {
    // This happens on the caller's thread before the loop thread exists, so no handler runs
    // alongside it.
    server_.start();
    std::promise<void> done;
    finished_ = done.get_future();
    thread_ = std::thread([this, done = std::move(done)]() mutable {
        loop_.run();
        done.set_value();
    });
}

bool TestServer::stop_and_wait(std::chrono::seconds limit) {
    server_.stop();
    // On a timeout the thread stays joinable, which is how the destructor knows that it must stop
    // the loop itself. start() must have run, since finished_ has no state before it.
    if (finished_.wait_for(limit) != std::future_status::ready) return false;
    thread_.join();
    return true;
}

std::filesystem::path write_file(const std::filesystem::path& file, const std::string& content) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
    return file;
}

http::Handler text_handler(std::string text, int status) {
    return [text = std::move(text), status](const http::Request&) -> boost::asio::awaitable<http::Response> {
        http::Response response;
        response.status = status;
        response.set_header("Content-Type", "text/plain; charset=utf-8");
        response.body = text;
        co_return response;
    };
}

}  // namespace kestrova::test
