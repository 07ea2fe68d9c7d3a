// WebSockets over real sockets: handshake, ordered sending, close and on_close,
// binary frames, and the bound on what waits to go out to a client.
#include "process_memory.hpp"
#include "test_client.hpp"
#include "test_server.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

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

// A client that opens a WebSocket, asks for messages and never reads one. Its
// receive buffer is kept small, so what it is sent waits in the server.
class SilentClient {
public:
    SilentClient(std::uint16_t port, const std::string& target)
        : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        const int small = 4096;
        ::setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        const timeval limit{.tv_sec = 10, .tv_usec = 0};
        ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return;
        const auto own = "localhost:" + std::to_string(port);
        write("GET " + target + " HTTP/1.1\r\nHost: " + own + "\r\nOrigin: http://" + own +
              "\r\nConnection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n");
        // The answer's head, a byte at a time: nothing after it is read.
        std::string head;
        char byte = 0;
        while (!head.ends_with("\r\n\r\n") && ::recv(socket_, &byte, 1, 0) == 1) head += byte;
        upgraded_ = head.starts_with("HTTP/1.1 101");
    }
    ~SilentClient() { ::close(socket_); }
    SilentClient(const SilentClient&) = delete;
    SilentClient& operator=(const SilentClient&) = delete;

    [[nodiscard]] bool upgraded() const { return upgraded_; }
    // One short masked text frame; the mask of zeros leaves the text as it is.
    void ask(const std::string& text) {
        std::string frame{static_cast<char>(0x81), static_cast<char>(0x80 | text.size())};
        frame.append(4, '\0');
        write(frame + text);
    }

private:
    void write(const std::string& bytes) {
        for (std::size_t sent = 0; sent < bytes.size();) {
            const auto wrote = ::send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (wrote <= 0) return;
            sent += static_cast<std::size_t>(wrote);
        }
    }
    int socket_;
    bool upgraded_ = false;
};

// "fill COUNT KIB" is answered with COUNT messages of KIB KiB each. Every socket is
// named by its query; the names of those the server closed are kept.
class WebSocketTotalQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        http::WebSocketHandler handler;
        handler.on_message = [this](const std::shared_ptr<http::WebSocket>& socket, std::string text) {
            std::istringstream words(text);
            std::string fill;
            int count = 0;
            std::size_t kib = 0;
            words >> fill >> count >> kib;
            for (int i = 0; i < count; ++i) socket->send(std::string(kib * 1024, 'x'));
            ++asks;
        };
        handler.on_close = [this](const std::shared_ptr<http::WebSocket>& socket) {
            std::lock_guard lock(mutex);
            closed.insert(socket->handshake().query);
        };
        host.server().websocket("/ws", handler);
        host.start();
    }

    [[nodiscard]] std::size_t closed_count(std::string_view prefix) {
        std::lock_guard lock(mutex);
        return static_cast<std::size_t>(std::count_if(
            closed.begin(), closed.end(), [&](const std::string& name) { return name.starts_with(prefix); }));
    }

    static constexpr double total_limit_mib = 256;
    std::atomic<int> asks{0};
    std::mutex mutex;
    std::set<std::string> closed;
    TestServer host;
};

TEST_F(WebSocketTotalQueueTest, FiveHundredSilentClientsLeaveMemoryBoundedAndTheFurthestBehindGoFirst) {
    const double before = resident_mib();
    int asked = 0;
    // A few clients a little behind, then 500 that each let 4 MiB pile up: each stays
    // under its own bound of 16 MiB, together they ask for 2,000 MiB.
    std::vector<std::unique_ptr<SilentClient>> clients;
    for (int i = 0; i < 8; ++i) {
        clients.push_back(std::make_unique<SilentClient>(host.port(), "/ws?near-" + std::to_string(i)));
        ASSERT_TRUE(clients.back()->upgraded());
        clients.back()->ask("fill 1 256");
        ++asked;
    }
    double peak = 0;
    for (int i = 0; i < 500; ++i) {
        clients.push_back(std::make_unique<SilentClient>(host.port(), "/ws?far-" + std::to_string(i)));
        ASSERT_TRUE(clients.back()->upgraded()) << i;
        clients.back()->ask("fill 4 1024");
        ++asked;
        peak = std::max(peak, resident_mib() - before);
        // Stopped as soon as the bound is plainly passed, before the machine's memory goes.
        if (peak > total_limit_mib + 96) break;
    }
    ASSERT_TRUE(wait_until([&] { return asks.load() == asked; }));
    peak = std::max(peak, resident_mib() - before);
    EXPECT_LT(peak, total_limit_mib + 96) << "resident memory grew by " << peak << " MiB with " << asked << " clients";
    // Those furthest behind were closed, as many as it took (what the kernel took in
    // for each is not the server's to count); the near ones stay.
    EXPECT_GT(closed_count("far-"), 0U);
    EXPECT_EQ(closed_count("near-"), 0U);
    // A client that reads is answered meanwhile.
    WebSocketClient reader(host.port(), "/ws?reader");
    reader.send("fill 1 1");
    EXPECT_EQ(reader.receive().size(), 1024U);
    std::cout << "     " << asked << " silent clients: resident memory grew by " << peak << " MiB, "
              << closed_count("far-") << " closed\n";
}

}  // namespace
}  // namespace kestrova::test
