// A route that takes its body as it arrives: pieces, framing, limits, a body left
// unread, and the interim answer curl waits for before large uploads.
#include "test_client.hpp"
#include "test_server.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include <atomic>

namespace kestrova::test {
namespace {

using http::Request;
using http::Response;

// Four routes that differ in how much of the body they read: to the end, not at all, one piece,
// and to the end under a small limit. The limit for whole bodies is far below that of /stream, so
// a large upload succeeds only if the route's own limit applies.
class StreamingRouteTest : public ::testing::Test {
protected:
    // Static, because it runs while host is being constructed, before the members after it exist.
    static http::ServerOptions options() {
        http::ServerOptions options;
        options.body_limit = 1000;  // whole bodies: 1000 bytes at most
        return options;
    }
    StreamingRouteTest() : host(options()) {}

    void SetUp() override {
        auto& server = host.server();
        // Reads everything and tells what came, and how: bytes, pieces, the largest.
        server.streaming_route(
            "/stream",
            [this](const Request&, http::BodyReader& body) -> boost::asio::awaitable<Response> {
                // The checksum depends on the order of the bytes but not on where the pieces were
                // cut. For "he" it is 104 * 31 + 101 = 3325, and long bodies wrap around modulo
                // 2^64. checksum_of() repeats the formula and the answer format, so the two must
                // change together.
                std::uint64_t bytes = 0, checksum = 0;
                std::size_t largest = 0;
                for (;;) {
                    const http::BodyPiece piece = co_await body.read();
                    // A failure ends the reading for good, so one broken upload raises the counter
                    // by exactly one.
                    if (!piece.failure.empty()) {
                        ++failures;
                        co_return Response{};
                    }
                    // Leaves before counting, so the piece that marks the end is taken to carry no
                    // bytes of its own.
                    if (piece.end) break;
                    bytes += piece.bytes.size();
                    largest = std::max(largest, piece.bytes.size());
                    // The cast keeps bytes from 128 up from being sign-extended where char is
                    // signed.
                    for (const char c : piece.bytes) checksum = checksum * 31 + static_cast<unsigned char>(c);
                }
                Response response;
                response.body = std::to_string(bytes) + " " + std::to_string(checksum);
                // Stored before the answer is returned, so a test that holds the reply can read
                // it.
                largest_piece = largest;
                co_return response;
            },
            {.methods = {"POST"}, .body_limit = 64 * 1024 * 1024, .access = http::Access::own_pages});
        // Answers at once without reading the body.
        server.streaming_route(
            "/refuse",
            [](const Request&, http::BodyReader&) -> boost::asio::awaitable<Response> {
                Response response;
                response.status = 507;
                response.body = "no room";
                co_return response;
            },
            {.methods = {"POST"}, .body_limit = 64 * 1024 * 1024});
        // Takes one piece and answers with it, without asking for the end.
        server.streaming_route(
            "/first",
            [](const Request&, http::BodyReader& body) -> boost::asio::awaitable<Response> {
                const http::BodyPiece piece = co_await body.read();
                Response response;
                response.body = "first piece: " + std::string(piece.bytes);
                co_return response;
            },
            {.methods = {"POST"}, .body_limit = 1024});
        server.streaming_route(
            "/small",
            [](const Request&, http::BodyReader& body) -> boost::asio::awaitable<Response> {
                // Drops the bytes and sets no status, even on failure, so a 413 seen by a test
                // comes from the server and not from this handler.
                for (;;) {
                    const http::BodyPiece piece = co_await body.read();
                    if (piece.end || !piece.failure.empty()) break;
                }
                co_return Response{};
            },
            {.methods = {"POST"}, .body_limit = 100});
        host.start();
    }

    // Builds a raw request head with the server's own origin and the secret cookie. Each line in
    // fields must end in CRLF, as the last CRLF added here is the blank line that closes the head;
    // callers append the body themselves.
    [[nodiscard]] std::string head(const std::string& target, const std::string& fields) const {
        return "POST " + target + " HTTP/1.1\r\nHost: localhost:" + std::to_string(host.port()) +
               "\r\nOrigin: http://localhost:" + std::to_string(host.port()) + "\r\n" +
               secret_cookie_header(host.port()).name + ": " + secret_cookie_header(host.port()).value + "\r\n" +
               fields + "\r\n";
    }

    static std::string checksum_of(const std::string& bytes) {
        std::uint64_t checksum = 0;
        for (const char c : bytes) checksum = checksum * 31 + static_cast<unsigned char>(c);
        return std::to_string(bytes.size()) + " " + std::to_string(checksum);
    }

    TestServer host;
    // Written by the /stream handler and read by the test body, which may run on different
    // threads.
    std::atomic<int> failures{0};
    std::atomic<std::size_t> largest_piece{0};
};

// Keeps bits 3 to 10 of i * 7919, so the bytes cover the full range, also above 127, and repeat
// every 2048. Byte 1 is 7919 >> 3 = 989, cut to 221.
std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7919) >> 3);
    return bytes;
}

TEST_F(StreamingRouteTest, ABodyBeyondTheWholeBodyLimitArrivesInBoundedPieces) {
    const std::string body = pattern(5 * 1024 * 1024 + 17);
    ClientRequest request;
    request.method = "POST";
    request.target = "/stream";
    request.headers = {{"Origin", "http://localhost:" + std::to_string(host.port())}};
    request.body = body;
    const auto reply = fetch(host.port(), request);
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.body, checksum_of(body));
    // Without this the next check would also pass on the initial 0. A bound of 256 KiB means that
    // these 5242897 bytes came in at least 21 pieces.
    EXPECT_GT(largest_piece.load(), 0u);
    EXPECT_LE(largest_piece.load(), 256u * 1024);
}

TEST_F(StreamingRouteTest, ChunkedBodiesAndKeptAliveConnections) {
    const std::string first = "hello", second = pattern(3000);
    std::string chunked = head("/stream", "Transfer-Encoding: chunked\r\n");
    // Chunks of 2 and 3 bytes must reach the handler as "hello"; the chunk of size 0 ends the
    // body.
    chunked += "2\r\nhe\r\n3\r\nllo\r\n0\r\n\r\n";
    std::string sized = head("/stream", "Content-Length: 3000\r\nConnection: close\r\n") + second;
    // A handler that read the whole body but never asked for its end: the next
    // request on the connection is read from where its body ended.
    const std::string taken_whole = head("/first", "Content-Length: 5\r\n") + "first";
    // Only the last request asks to close, so all three answers come over one connection. Bytes
    // left over or taken too many from one body would spoil the request behind it.
    const std::string answers = raw_exchange(host.port(), chunked + taken_whole + sized);
    EXPECT_NE(answers.find("first piece: first"), std::string::npos) << answers;
    EXPECT_NE(answers.find(checksum_of(first)), std::string::npos) << answers;
    EXPECT_NE(answers.find(checksum_of(second)), std::string::npos) << answers;
}

TEST_F(StreamingRouteTest, LimitsAndRefusalsComeBeforeTheBody) {
    struct Case {
        std::string name, bytes, status_line;
    };
    // Both size cases go one byte over the limit of 100, the second with a chunk size in
    // hexadecimal (65 is 101). The request without the secret is written out by hand because
    // head() always adds the cookie; its origin is right, so only the cookie is lacking.
    const std::vector<Case> cases{
        {"declared too large", head("/small", "Content-Length: 101\r\n") + std::string(101, 'x'), "HTTP/1.1 413"},
        {"chunks beyond the limit", head("/small", "Transfer-Encoding: chunked\r\n") + "65\r\n" +
                                        std::string(101, 'x') + "\r\n0\r\n\r\n",
         "HTTP/1.1 413"},
        {"no secret",
         "POST /stream HTTP/1.1\r\nHost: localhost:" + std::to_string(host.port()) + "\r\nOrigin: http://localhost:" +
             std::to_string(host.port()) + "\r\nContent-Length: 5\r\n\r\nhello",
         "HTTP/1.1 403"},
        {"left unread by its handler", head("/refuse", "Content-Length: 2000000\r\n") + pattern(2000000),
         "HTTP/1.1 507"},
    };
    for (const auto& c : cases) {
        std::string answer;
        try {
            answer = raw_exchange(host.port(), c.bytes);
        } catch (const std::exception& e) {
            // The exception text stands in for the answer, so a broken exchange fails under its
            // case name and the remaining cases still run.
            answer = e.what();
        }
        EXPECT_TRUE(answer.starts_with(c.status_line)) << c.name << ": " << answer.substr(0, 80);
    }
    // An answer given before the body was read closes the connection: what follows
    // the unread body is never taken for a request.
    const std::string answer =
        raw_exchange(host.port(), head("/refuse", "Content-Length: 10\r\n") + "0123456789" + head("/stream", "Content-Length: 0\r\n"));
    EXPECT_NE(answer.find("Connection: close"), std::string::npos) << answer;
    // The second request is complete and /stream would answer it with 200, so the absence of that
    // status shows it was not run.
    EXPECT_EQ(answer.find("HTTP/1.1 200"), std::string::npos) << answer;
}

// Uses a bare socket because the client has to stop between head and body until the interim answer
// arrives.
TEST_F(StreamingRouteTest, AClientAskingToContinueIsToldToSendItsBody) {
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    socket.connect({boost::asio::ip::make_address("127.0.0.1"), host.port()});
    boost::asio::write(socket, boost::asio::buffer(head("/stream", "Content-Length: 5\r\nExpect: 100-continue\r\n")));
    boost::asio::streambuf received;
    boost::asio::read_until(socket, received, "\r\n\r\n");
    const std::string interim(boost::asio::buffers_begin(received.data()),
                              boost::asio::buffers_begin(received.data()) + 25);
    EXPECT_EQ(interim, "HTTP/1.1 100 Continue\r\n\r\n");
    // read_until may take in more than it was asked for, so just the 25 bytes of the interim
    // answer are removed and the rest stays for the next read.
    received.consume(25);
    boost::asio::write(socket, boost::asio::buffer(std::string("hello")));
    // Waits for "5 99162322", the count and checksum of "hello"; a connection closed before that
    // throws and fails the test.
    boost::asio::read_until(socket, received, checksum_of("hello"));
    EXPECT_EQ(failures.load(), 0);
}

TEST_F(StreamingRouteTest, AClientGoneMidwayIsSeenByTheHandler) {
    {
        // Leaving the block destroys the socket and closes the connection with 700000 of the
        // announced bytes unsent.
        boost::asio::io_context io;
        boost::asio::ip::tcp::socket socket(io);
        socket.connect({boost::asio::ip::make_address("127.0.0.1"), host.port()});
        boost::asio::write(socket, boost::asio::buffer(head("/stream", "Content-Length: 1000000\r\n") + pattern(300000)));
    }
    // The handler learns of the closed connection in its own time, so the counter is polled rather
    // than read once.
    EXPECT_TRUE(wait_until([this] { return failures.load() == 1; }));
}

}  // namespace
}  // namespace kestrova::test
