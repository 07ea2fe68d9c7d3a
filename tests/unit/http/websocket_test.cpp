// WebSockets over real sockets: handshake, ordered sending, close and on_close,
// binary frames, and the bound on what waits to go out to a client.
#include "process_memory.hpp"
#include "test_client.hpp"
#include "test_server.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace kestrova::test {
namespace {

// The handler callbacks run on the host's loop thread while the test body runs on its own, hence
// the atomic counters. A new connection is sent 301 messages: the query line and then the 300 of
// the burst.
class WebSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        http::WebSocketHandler handler;
        handler.on_open = [this](std::shared_ptr<http::WebSocket> socket) {
            ++opened;
            socket->send("query:" + socket->handshake().query);
            // The callback does not return to the loop between these sends, so no write can
            // complete there in the meantime and the order rests on how the socket queues them.
            for (int i = 0; i < burst; ++i) socket->send("burst " + std::to_string(i));
            kept = std::move(socket);
        };
        handler.on_message = [this](const std::shared_ptr<http::WebSocket>& socket, std::string text) {
            ++messages;
            if (text == "close please") {
                socket->send("bye");
                socket->close();
                return;
            }
            socket->send("echo " + text);
        };
        handler.on_close = [this](const std::shared_ptr<http::WebSocket>& socket) {
            ++closed;
            socket->send("never sent");   // a closed socket ignores this
            // Gives up the reference taken in on_open, so the fixture does not keep a closed
            // socket alive.
            kept.reset();
        };
        // The routes are registered before start(), while no loop thread is running yet.
        host.server().websocket("/ws", handler);
        host.server().route("/", text_handler("main"));
        host.start();
    }

    static constexpr int burst = 300;
    std::atomic<int> opened{0};
    std::atomic<int> closed{0};
    std::atomic<int> messages{0};
    std::shared_ptr<http::WebSocket> kept;   // touched only on the loop
    // Declared last so that it is destroyed first: its destructor joins the loop thread before the
    // counters and the kept socket, which the callbacks use, go away.
    TestServer host;
};

TEST_F(WebSocketTest, MessagesArriveInTheOrderSent) {
    WebSocketClient client(host.port(), "/ws?page=abc123");
    ASSERT_EQ(client.handshake().status, 101);
    EXPECT_EQ(client.receive(), "query:page=abc123");
    for (int i = 0; i < burst; ++i) ASSERT_EQ(client.receive(), "burst " + std::to_string(i));
    constexpr int count = 500;
    // All 500 go out before the first echo is read, so messages overlap in both directions.
    for (int i = 0; i < count; ++i) client.send("m" + std::to_string(i));
    for (int i = 0; i < count; ++i) ASSERT_EQ(client.receive(), "echo m" + std::to_string(i));
    EXPECT_EQ(opened.load(), 1);
}

TEST_F(WebSocketTest, HandshakeCarriesAcceptRanges) {
    WebSocketClient client(host.port());
    EXPECT_EQ(client.handshake().status, 101);
    EXPECT_EQ(client.handshake().header("Accept-Ranges"), "bytes");
}

TEST_F(WebSocketTest, OnCloseOnceWhenThePeerCloses) {
    {
        WebSocketClient client(host.port());
        // Reads only the query line, so up to 300 burst messages are still on their way when the
        // client closes.
        client.receive();
        client.close();
    }
    ASSERT_TRUE(wait_until([&] { return closed.load() == 1; }));
    // Still once, and the server goes on.
    EXPECT_EQ(get(host.port(), "/").body, "main");
    // The request in between made the loop do more work, during which a second on_close would have
    // been counted.
    EXPECT_EQ(closed.load(), 1);
}

TEST_F(WebSocketTest, OnCloseOnceWhenThePeerVanishes) {
    { WebSocketClient client(host.port()); }   // dropped without a close frame
    ASSERT_TRUE(wait_until([&] { return closed.load() == 1; }));
}

TEST_F(WebSocketTest, ServerCloseDeliversQueuedMessagesFirst) {
    WebSocketClient client(host.port());
    // Takes the query line and the 300 burst messages, 301 in all, so that "bye" is the next one.
    for (int i = 0; i < burst + 1; ++i) client.receive();
    client.send("close please");
    EXPECT_EQ(client.receive(), "bye");
    EXPECT_TRUE(client.closed_by_server());
    ASSERT_TRUE(wait_until([&] { return closed.load() == 1; }));
}

TEST_F(WebSocketTest, StopClosesSocketsAndEndsTheLoop) {
    WebSocketClient client(host.port());
    client.receive();
    host.server().stop();
    EXPECT_TRUE(client.closed_by_server());
    // This calls stop() a second time, so the server has to accept a repeated stop.
    ASSERT_TRUE(host.stop_and_wait());
    EXPECT_EQ(closed.load(), 1);
}

TEST_F(WebSocketTest, StopCutsOffAPeerThatNeverAnswersTheClose) {
    WebSocketClient client(host.port());
    client.receive();
    const auto started = std::chrono::steady_clock::now();
    // The client's context runs only inside its own calls, so while this waits nobody answers the
    // server's close frame.
    ASSERT_TRUE(host.stop_and_wait());
    // stop_and_wait alone would be content with anything up to 10 seconds; the tighter bound shows
    // that the server gives up on the silent peer.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
    EXPECT_EQ(closed.load(), 1);
}

TEST_F(WebSocketTest, ABinaryFrameIsClosedAsUnsupportedDataAndNeverHandedOn) {
    WebSocketClient client(host.port());
    for (int i = 0; i < burst + 1; ++i) client.receive();
    // The length is explicit because a NUL in the middle would otherwise end the string: 16
    // characters of JSON, the NUL, 0xff and the literal's own terminator make 19.
    client.send_binary(std::string("{\"type\":\"event\"}\0\xff", 19));
    EXPECT_TRUE(client.closed_by_server());
    EXPECT_EQ(client.close_code(), 1003);
    ASSERT_TRUE(wait_until([&] { return closed.load() == 1; }));
    // on_close has already run by now, so a message handed on before it would have been counted.
    EXPECT_EQ(messages.load(), 0);
}

TEST_F(WebSocketTest, UnknownPathIsNotUpgraded) {
    WebSocketClient client(host.port(), "/other");
    EXPECT_EQ(client.handshake().status, 404);
    EXPECT_EQ(opened.load(), 0);
}

// A client asks for far more than the server keeps waiting for it (16 MiB) and
// does not read meanwhile.
class WebSocketQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        http::WebSocketHandler handler;
        handler.on_message = [this](const std::shared_ptr<http::WebSocket>& socket, std::string) {
            // 256 messages of 256 KiB are four times the bound, and they are queued in one
            // callback, without a return to the loop.
            for (int i = 0; i < 256; ++i) socket->send(std::string(256 * 1024, 'x'));  // 64 MiB
            sent = true;
        };
        handler.on_close = [this](const std::shared_ptr<http::WebSocket>&) { closed = true; };
        host.server().websocket("/ws", handler);
        host.start();
    }

    std::atomic<bool> sent{false};
    std::atomic<bool> closed{false};
    TestServer host;
};

TEST_F(WebSocketQueueTest, AClientThatFallsBehindIsClosedWithPolicyViolationWhenItReadsAgain) {
    WebSocketClient client(host.port());
    client.send("send a lot");
    // Reading starts only after the last send, so the client cannot drain the queue early and keep
    // it under the bound.
    ASSERT_TRUE(wait_until([&] { return sent.load(); }));
    // What was being written when the bound was passed, then the close frame.
    EXPECT_TRUE(client.closed_by_server());
    EXPECT_EQ(client.close_code(), 1008);
}

TEST_F(WebSocketQueueTest, AClientThatNeverReadsIsCutOffWithTheServersMemoryBounded) {
    if (!reset_peak_resident()) GTEST_SKIP() << "the peak of resident memory cannot be reset here";
    // The baseline is taken after the reset and before the client connects, so the growth covers
    // the whole exchange. Client and server share this process, so both count towards it.
    const double before = peak_resident_mib();
    WebSocketClient client(host.port());
    // Four requests ask for 256 MiB in total. The 48 MiB allowed below is less than even one
    // request's 64 MiB, so a server that kept everything would fail.
    for (int i = 0; i < 4; ++i) client.send("send a lot");
    ASSERT_TRUE(wait_until([&] { return closed.load(); }));
    const double growth = peak_resident_mib() - before;
    EXPECT_LT(growth, 48.0) << "peak grew by " << growth << " MiB";
}

}  // namespace
}  // namespace kestrova::test
