// What the loopback server refuses: paths out of the static folder, foreign
// Host and Origin, oversized or malformed requests, and clients that stall.
#include "temp_dir.hpp"
#include "test_client.hpp"
#include "test_server.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <limits>

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;
using http::Request;
using http::Response;
using namespace std::chrono_literals;

// Planted only outside the served folder, so finding this text in an answer proves that a path got
// out.
constexpr auto secret = "TOP-SECRET-CONTENT";

class SecurityTest : public ::testing::Test {
protected:
    // Derived fixtures pass their options through here, because the server takes them at
    // construction, before SetUp() runs.
    explicit SecurityTest(http::ServerOptions options = {}) : host(options) {}

    // Builds the tree, then registers the routes, and starts the server last. Of the three links
    // two lead out of the served folder and one stays inside, so the tests can tell a refusal of
    // escaping links from a refusal of links in general.
    void SetUp() override {
        const auto resources = dir.path() / "resources";
        write_file(resources / "page.html", "<html>ok</html>");
        write_file(resources / "sub/inner.txt", "inner");
        write_file(dir.path() / "secret.txt", secret);
        write_file(dir.path() / "resources-private/secret.txt", secret);   // a sibling sharing the prefix
        fs::create_symlink(dir.path() / "secret.txt", resources / "link-out.txt");
        fs::create_symlink(dir.path(), resources / "dir-out");
        fs::create_symlink(resources / "page.html", resources / "link-in.html");
        host.server().static_route("/resources", resources);
        // Counts its runs, so a test can show that a refused request never got as far as the
        // handler and not merely that its status was an error.
        host.server().route("/upload", [this](const Request& r) -> boost::asio::awaitable<Response> {
            ++uploads;
            Response response;
            response.body = "got " + std::to_string(r.body.size());
            co_return response;
        }, {.methods = {"POST"}, .body_limit = std::numeric_limits<std::uint64_t>::max()});
        host.server().route("/", text_handler("main"));
        http::WebSocketHandler socket;
        socket.on_open = [this](const std::shared_ptr<http::WebSocket>&) { ++sockets; };
        host.server().websocket("/ws", socket);
        host.start();
    }

    [[nodiscard]] std::string own_origin() const { return "http://localhost:" + std::to_string(host.port()); }
    // The target goes into the request line as given, with no normalizing or escaping.
    // "Connection: close" makes the server end the connection after its answer, so a reader can
    // take everything up to the end of the stream.
    [[nodiscard]] std::string request_line(const std::string& target, const std::string& extra = "") const {
        return "GET " + target + " HTTP/1.1\r\nHost: localhost:" + std::to_string(host.port()) + "\r\n" + extra +
               "Connection: close\r\n\r\n";
    }

    // Declared before the server and therefore destroyed after it, so the served files exist for
    // as long as the server does.
    TempDir dir;
    TestServer host;
    std::atomic<int> uploads{0};
    std::atomic<int> sockets{0};
};

// SecurityTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class TraversalTest : public SecurityTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(TraversalTest, NeverLeavesTheFolder) {
    const auto answer = raw_exchange(host.port(), request_line(GetParam()));
    // Either status is a valid refusal: some targets are malformed, others are well formed but
    // name nothing that is served.
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 404") || answer.starts_with("HTTP/1.1 400")) << answer;
    EXPECT_EQ(answer.find(secret), std::string::npos) << answer;
}

// The targets vary the spelling of the dots, the separators and the number of encodings. "%252e"
// decodes once to the literal text "%2e", and only a wrong second decoding would make it a dot.
// "/resources-private" catches a plain prefix comparison, and the "link-out" and "dir-out" targets
// contain no dots at all, so checking the text of the path cannot be enough.
INSTANTIATE_TEST_SUITE_P(
    Targets, TraversalTest,
    ::testing::Values("/resources/../secret.txt", "/resources/sub/../../secret.txt", "/resources/%2e%2e/secret.txt",
                      "/resources/%2E%2E/secret.txt", "/resources/.%2e/secret.txt", "/resources/%2e%2e%2fsecret.txt",
                      "/resources/..%2fsecret.txt", "/resources/..%2Fsecret.txt", "/resources%2f..%2fsecret.txt",
                      "/resources/..%5csecret.txt", "/resources/%5c..%5csecret.txt", "/resources/..\\secret.txt",
                      "/resources/%252e%252e/secret.txt", "/resources//etc/passwd", "/resources/%2fetc%2fpasswd",
                      "/resources/%2f" + (fs::temp_directory_path() / "x").string(), "/resources/%00../secret.txt",
                      "/resources/page.html%00.txt", "/resources/./page.html/../../secret.txt",
                      "/resources-private/secret.txt", "/resources/../resources-private/secret.txt",
                      "/resources/link-out.txt", "/resources/dir-out/secret.txt", "/resources/dir-out",
                      "/resources/%zz", "//resources/../secret.txt", "http://localhost/resources/../secret.txt"));

TEST_F(SecurityTest, SymlinkInsideTheFolderIsServed) {
    EXPECT_EQ(get(host.port(), "/resources/link-in.html").body, "<html>ok</html>");
}

TEST_F(SecurityTest, ForeignHostIsRefused) {
    const auto port = std::to_string(host.port());
    // The right name is not sufficient: "localhost" lacks the port, "localhost:1" has another one,
    // and the last value has a dot where the colon belongs.
    for (const std::string& value : std::vector<std::string>{"evil.example:" + port, "evil.example", "localhost",
                                                             "localhost:1", "127.0.0.2:" + port, "localhost." + port}) {
        const auto reply = get(host.port(), "/resources/page.html", {{"Host", value}});
        EXPECT_EQ(reply.status, 421) << value;
        // The page requested contains "ok", so its absence shows that the refusal did not carry
        // the file along.
        EXPECT_EQ(reply.body.find("ok"), std::string::npos);
    }
    // A request without any Host field gets the same 421 as one with a foreign value.
    const auto no_host = raw_exchange(host.port(), "GET / HTTP/1.1\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(no_host.starts_with("HTTP/1.1 421")) << no_host;
    for (const std::string& value : std::vector<std::string>{"127.0.0.1:" + port, "[::1]:" + port, "LOCALHOST:" + port})
        EXPECT_EQ(get(host.port(), "/", {{"Host", value}}).body, "main") << value;
}

TEST_F(SecurityTest, PostNeedsOurOwnOrigin) {
    auto post = [&](std::vector<http::Header> headers) {
        ClientRequest request;
        request.method = "POST";
        request.target = "/upload";
        request.body = "file";
        request.headers = std::move(headers);
        return fetch(host.port(), request);
    };
    EXPECT_EQ(post({{"Origin", "http://evil.example"}}).status, 403);
    EXPECT_EQ(post({{"Origin", "http://localhost:1"}}).status, 403);
    EXPECT_EQ(post({{"Origin", "null"}}).status, 403);
    // A missing Origin is refused like a foreign one. This applies to POST; the plain GET requests
    // in these tests send none and are answered.
    EXPECT_EQ(post({}).status, 403);
    // Checked before the accepted request, so that the four refusals are known to have stopped
    // short of the handler.
    EXPECT_EQ(uploads.load(), 0);
    const auto own = post({{"Origin", own_origin()}});
    EXPECT_EQ(own.status, 200);
    // The four bytes of "file" arrived, so the body was read in full.
    EXPECT_EQ(own.body, "got 4");
    EXPECT_EQ(uploads.load(), 1);
}

TEST_F(SecurityTest, WebSocketNeedsOurOwnOriginAndHost) {
    const auto port = std::to_string(host.port());
    EXPECT_EQ(WebSocketClient(host.port(), "/ws", "http://evil.example").handshake().status, 403);
    EXPECT_EQ(WebSocketClient(host.port(), "/ws", "-").handshake().status, 403);
    EXPECT_EQ(WebSocketClient(host.port(), "/ws", "", "evil.example:" + port).handshake().status, 421);
    EXPECT_EQ(sockets.load(), 0);
    EXPECT_EQ(WebSocketClient(host.port(), "/ws", "http://127.0.0.1:" + port).handshake().status, 101);
    // The client can see the 101 before on_open has run on the server's side, so the count is
    // waited for instead of read once.
    EXPECT_TRUE(wait_until([&] { return sockets.load() == 1; }));
}

TEST_F(SecurityTest, OversizedHeaderIsRefusedAndTheServerGoesOn) {
    // One field of 20 KiB is enough to pass the header limit. The refusal is still a complete HTTP
    // answer with the usual Accept-Ranges field, and the request after it shows that only this
    // connection was affected.
    const auto answer = raw_exchange(host.port(), request_line("/", "X-Big: " + std::string(20 * 1024, 'a') + "\r\n"));
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 431")) << answer.substr(0, 200);
    EXPECT_NE(answer.find("Accept-Ranges: bytes"), std::string::npos);
    EXPECT_EQ(get(host.port(), "/").body, "main");
}

TEST_F(SecurityTest, MalformedRequestsGet400) {
    // In order: no request line, an unknown version, a field without a colon, a control character
    // in the target, and a target that is not a path. The last one has a Host without the port,
    // which alone would give 421, so the 400 shows that the target is judged first.
    for (const std::string bytes : {"GARBAGE\r\n\r\n", "GET / HTTP/9.9\r\n\r\n", "GET / HTTP/1.1\r\nBad Header\r\n\r\n",
                                    "GET /\x01 HTTP/1.1\r\n\r\n", "GET * HTTP/1.1\r\nHost: localhost\r\n\r\n"}) {
        const auto answer = raw_exchange(host.port(), bytes);
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 400")) << bytes << " -> " << answer.substr(0, 100);
    }
    EXPECT_EQ(get(host.port(), "/").body, "main");
}

TEST_F(SecurityTest, StalledClientsDelayNobody) {
    // The vector keeps all twenty connections open, each stopped in the middle of its Host field,
    // until the test ends. The timed request therefore really competes with them.
    std::vector<std::unique_ptr<StalledClient>> stalled;
    for (int i = 0; i < 20; ++i)
        stalled.push_back(std::make_unique<StalledClient>(host.port(), "GET /resources/page.html HTTP/1.1\r\nHost: loc"));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(get(host.port(), "/resources/page.html").body, "<html>ok</html>");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
}

TEST_F(SecurityTest, AClientThatStopsReadingDelaysNobody) {
    // 32 MiB is far more than socket buffers usually take, so the server's write stays pending
    // while the client does not read.
    std::string big(32 * 1024 * 1024, 'v');
    // Written after the server has started: the folder is read at request time, not listed in
    // advance.
    write_file(dir.path() / "resources/big.mp4", big);
    // Asks for a large file and never reads the answer.
    StalledClient reader(host.port(), request_line("/resources/big.mp4"));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(get(host.port(), "/").body, "main");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
}

class RequestTimeoutTest : public SecurityTest {
protected:
    // quick() must be static, because it is called to build the base class, before this object
    // exists.
    RequestTimeoutTest() : SecurityTest(quick()) {}
    static http::ServerOptions quick() {
        http::ServerOptions options;
        options.request_timeout = std::chrono::milliseconds(300);
        return options;
    }
};

TEST_F(RequestTimeoutTest, AClientThatNeverFinishesItsRequestIsDisconnected) {
    // One client stops inside the header and the other never sends a byte, so the time limit has
    // to cover both the start of a request and its middle. Waiting up to 5 s for a 300 ms limit
    // leaves room for a slow machine.
    StalledClient half(host.port(), "GET / HTTP/1.1\r\nHost: loc");
    StalledClient silent(host.port(), "");
    EXPECT_TRUE(half.closed_by_server(5s));
    EXPECT_TRUE(silent.closed_by_server(5s));
    EXPECT_EQ(get(host.port(), "/").body, "main");
}

class BodyLimitTest : public SecurityTest {
protected:
    BodyLimitTest() : SecurityTest(limited()) {}
    static http::ServerOptions limited() {
        http::ServerOptions options;
        // The upload route allows the largest 64-bit number, yet 1001 bytes are expected to fail:
        // a route's generous limit does not lift the server's own.
        options.body_limit = 1000;
        return options;
    }
};

TEST_F(BodyLimitTest, BodyOverTheLimitGets413) {
    ClientRequest request;
    request.method = "POST";
    request.target = "/upload";
    request.headers = {{"Origin", own_origin()}};
    // The limit is inclusive: exactly 1000 bytes pass and one more gives 413.
    request.body = std::string(1000, 'b');
    EXPECT_EQ(fetch(host.port(), request).body, "got 1000");
    request.body = std::string(1001, 'b');
    EXPECT_EQ(fetch(host.port(), request).status, 413);
    // Still one, from the accepted body; the oversized one never reached the handler.
    EXPECT_EQ(uploads.load(), 1);
}

}  // namespace
}  // namespace kestrova::test
