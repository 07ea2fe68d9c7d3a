// Idle connections cannot use up the descriptors: the oldest connection waiting
// for its first request makes room, and such a connection is closed soon.
#include "test_client.hpp"
#include "test_server.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <memory>
#include <vector>

namespace kestrova::test {
namespace {

using namespace std::chrono_literals;

TEST(ConnectionLimitsTest, AFloodOfIdleConnectionsLeavesRoomForARequest) {
    // The server takes half the descriptors for connections: 128 here, at most 32
    // of them waiting for a first request. The flood alone would need 400.
    rlimit limit{256, 256};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    TestServer host;
    host.server().route("/", text_handler("main"));
    host.start();
    boost::asio::io_context io;
    std::vector<std::unique_ptr<boost::asio::ip::tcp::socket>> idle;
    for (int i = 0; i < 200; ++i) {
        auto socket = std::make_unique<boost::asio::ip::tcp::socket>(io);
        socket->connect({boost::asio::ip::make_address("127.0.0.1"), host.port()});
        idle.push_back(std::move(socket));
    }
    for (int round = 0; round < 3; ++round) EXPECT_EQ(get(host.port(), "/").body, "main") << round;
}

TEST(ConnectionLimitsTest, AConnectionWithoutARequestIsClosedSoon) {
    http::ServerOptions options;
    options.first_request_timeout = 200ms;
    TestServer host(options);
    host.server().route("/", text_handler("main"));
    host.start();
    StalledClient silent(host.port(), "");
    EXPECT_TRUE(silent.closed_by_server(5s));
    EXPECT_EQ(get(host.port(), "/").body, "main");
}

}  // namespace
}  // namespace kestrova::test
