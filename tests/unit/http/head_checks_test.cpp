// What the server decides on a request's head alone: methods, Host, the run's
// secret and framing; and that a refused body is never read.
#include "process_memory.hpp"
#include "test_client.hpp"
#include "test_server.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

namespace kestrova::test {
namespace {

using http::Request;
using http::Response;
using namespace std::chrono_literals;

// Runs one server with a route for each kind of access and counts what gets through. A status
// alone does not show whether a handler ran, so the tests also compare the counters: handled for
// routes, hooks for the not-found page and sockets for opened WebSockets.
class HeadChecksTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Makes a handler that answers with its label and the size of the body it received, so a
        // one-byte upload gives "upload 1". The label is captured by value because the parameter
        // is gone when the handler runs.
        auto counted = [this](std::string text) {
            return [this, text](const Request& r) -> boost::asio::awaitable<Response> {
                ++handled;
                Response response;
                response.body = text + " " + std::to_string(r.body.size());
                co_return response;
            };
        };
        auto& server = host.server();
        server.route("/", counted("main"));
        server.route("/page", counted("page"), {.access = http::Access::own_pages});
        server.route("/window", counted("window"), {.access = http::Access::own_window});
        // Serves POST alone and takes at most 1 MiB, which the tests for 405 and 413 rely on.
        server.route("/upload", counted("upload"),
                     {.methods = {"POST"}, .body_limit = 1024 * 1024, .access = http::Access::own_pages});
        server.on_not_found([this](const Request&) -> boost::asio::awaitable<Response> {
            ++hooks;
            Response response;
            response.status = 404;
            response.body = "404 page";
            co_return response;
        });
        http::WebSocketHandler socket;
        socket.on_open = [this](const std::shared_ptr<http::WebSocket>&) { ++sockets; };
        server.websocket("/ws", socket, http::Access::own_pages);
        // Started last, so that no request can arrive before all routes are in place.
        host.start();
    }

    [[nodiscard]] std::string port_text() const { return std::to_string(host.port()); }
    // The port is known only at run time, so the origin is built for each call.
    [[nodiscard]] http::Header own_origin() const { return {"Origin", "http://localhost:" + port_text()}; }

    // With with_secret false the request goes out without the run's secret, which lets a test
    // place its own version in the target or the headers.
    ClientReply ask(std::string method, std::string target, std::vector<http::Header> headers, bool with_secret,
                    std::string body = {}) {
        ClientRequest request;
        request.method = std::move(method);
        request.target = std::move(target);
        request.headers = std::move(headers);
        request.with_secret = with_secret;
        request.body = std::move(body);
        return fetch(host.port(), request);
    }

    TestServer host;
    // Atomic because the handlers raise the counters while the test's thread is busy waiting for
    // replies.
    std::atomic<int> handled{0};
    std::atomic<int> hooks{0};
    std::atomic<int> sockets{0};
};

TEST_F(HeadChecksTest, MethodsARouteDoesNotServeGet405WithAllow) {
    struct Case {
        std::string method, target, allow;
    };
    // The routes that name no methods serve GET and HEAD, so those two make up their Allow header;
    // /upload lists only POST.
    for (const auto& c : std::vector<Case>{{"PUT", "/", "GET, HEAD"}, {"DELETE", "/", "GET, HEAD"},
                                           {"POST", "/page", "GET, HEAD"}, {"GET", "/upload", "POST"},
                                           {"OPTIONS", "/", "GET, HEAD"}}) {
        // The origin and the secret are both right, so the method is the only ground for a
        // refusal.
        const auto reply = ask(c.method, c.target, {own_origin()}, true);
        EXPECT_EQ(reply.status, 405) << c.method << " " << c.target;
        EXPECT_EQ(reply.header("Allow"), c.allow) << c.method << " " << c.target;
    }
    // Read before the HEAD request below, which is accepted and may raise the counter.
    EXPECT_EQ(handled.load(), 0);
    EXPECT_EQ(ask("HEAD", "/", {}, false).status, 200);
}

TEST_F(HeadChecksTest, TwoHostHeadersGet400) {
    // The same correct line is sent twice, so the request is refused for the number of Host
    // headers and not for their value.
    const auto line = "Host: localhost:" + port_text() + "\r\n";
    const auto answer = raw_exchange(host.port(), "GET / HTTP/1.1\r\n" + line + line + "Connection: close\r\n\r\n");
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 400")) << answer.substr(0, 100);
    EXPECT_EQ(handled.load(), 0);
}

TEST_F(HeadChecksTest, OwnPagesNeedTheSecretFromOurOwnSite) {
    const auto port = port_text();
    const std::string right = test_secret;
    struct Case {
        std::string target;
        std::vector<http::Header> headers;
        int status;
        bool hands_over_cookie;
    };
    // The secret counts when it comes as the token parameter, wherever that stands in the query,
    // or in the cookie named after this server's port. right.substr(1) lacks the first character,
    // which shows that a part of the secret is not enough. A foreign origin or a cross-site
    // request is refused even with the right token. The cookie is handed over only in answer to a
    // token; a request that already brings the cookie gets no new one.
    const std::vector<Case> cases{
        {"/page", {}, 403, false},
        {"/page?token=wrong", {}, 403, false},
        {"/page?token=" + right.substr(1), {}, 403, false},
        {"/page", {{"Cookie", "kestrova-" + port + "=wrong"}}, 403, false},
        {"/page", {{"Cookie", "kestrova-1=" + right}}, 403, false},               // another run's port
        {"/page", {{"Cookie", "other=" + right}}, 403, false},
        {"/page?token=" + right, {}, 200, true},
        {"/page?a=1&token=" + right, {}, 200, true},
        {"/page", {{"Cookie", "a=b; kestrova-" + port + "=" + right + "; c=d"}}, 200, false},
        {"/page?token=" + right, {{"Sec-Fetch-Site", "cross-site"}}, 403, false},
        {"/page?token=" + right, {{"Origin", "http://evil.example"}}, 403, false},
        {"/page?token=" + right, {{"Sec-Fetch-Site", "same-origin"}, own_origin()}, 200, true},
        {"/", {}, 200, false},                                                     // open routes stay open
    };
    for (const auto& c : cases) {
        // The last argument is false so that the only credentials sent are those written in the
        // row.
        const auto reply = ask("GET", c.target, c.headers, false);
        EXPECT_EQ(reply.status, c.status) << c.target;
        const auto cookie = reply.header("Set-Cookie");
        // Compared in both directions: a cookie that is missing and a cookie that was not asked
        // for both fail.
        EXPECT_EQ(!cookie.empty(), c.hands_over_cookie) << c.target << ": " << cookie;
        if (!cookie.empty()) {
            // The semicolon at the end makes sure that the value is exactly the secret, with
            // nothing after it.
            EXPECT_TRUE(cookie.starts_with("kestrova-" + port + "=" + right + ";")) << cookie;
            // HttpOnly hides the cookie from page scripts, and SameSite=Strict keeps browsers from
            // attaching it to requests that other sites start.
            EXPECT_NE(cookie.find("; HttpOnly"), std::string::npos) << cookie;
            EXPECT_NE(cookie.find("; SameSite=Strict"), std::string::npos) << cookie;
        }
    }
    // Our own origin does not replace the secret. With both, the one-byte body reaches the
    // handler.
    EXPECT_EQ(ask("POST", "/upload", {own_origin()}, false, "x").status, 403);
    EXPECT_EQ(ask("POST", "/upload", {own_origin()}, true, "x").body, "upload 1");
}

// A page on another port of localhost is the same site: the browser sends it the
// cookie, so only the Sec-Fetch-Site header tells it from the window.
TEST_F(HeadChecksTest, TheWindowsPageOnlyForTheUserAndOurOwnOrigin) {
    struct Case {
        std::vector<http::Header> headers;
        bool with_secret;
        int status;
    };
    // Each row has at most one header, so a changed status points to that header or to the secret.
    // A missing header is no ground for refusal, but a value that is present must fit: none or
    // same-origin for the site, document for the destination. The secret is needed even when the
    // site is none.
    const std::vector<Case> cases{
        {{}, true, 200},
        {{{"Sec-Fetch-Site", "none"}}, true, 200},
        {{{"Sec-Fetch-Site", "same-origin"}}, true, 200},
        {{{"Sec-Fetch-Site", "same-site"}}, true, 403},
        {{{"Sec-Fetch-Site", "cross-site"}}, true, 403},
        {{{"Sec-Fetch-Site", "none"}}, false, 403},
        {{{"Sec-Fetch-Dest", "document"}}, true, 200},
        {{{"Sec-Fetch-Dest", "empty"}}, true, 403},
        {{{"Sec-Fetch-Dest", "image"}}, true, 403},
        {{{"Sec-Fetch-Dest", "iframe"}}, true, 403},
    };
    for (const auto& c : cases) {
        const auto reply = ask("GET", "/window", c.headers, c.with_secret);
        EXPECT_EQ(reply.status, c.status) << (c.headers.empty() ? "(absent)" : c.headers.front().value);
    }
    // Four rows expect 200: no header, none, same-origin and document. The six refused ones never
    // reached the handler.
    EXPECT_EQ(handled.load(), 4);
    // The not-found page is a page too; a same-site request gets the short text.
    EXPECT_EQ(ask("GET", "/nowhere", {{"Sec-Fetch-Site", "same-site"}}, true).status, 404);
    // The status is 404 either way; the counter shows that the hook did not run for the same-site
    // request.
    EXPECT_EQ(hooks.load(), 0);
    EXPECT_EQ(ask("GET", "/nowhere", {{"Sec-Fetch-Site", "same-origin"}}, true).body, "404 page");
}

TEST_F(HeadChecksTest, WebSocketOfOwnPagesNeedsTheSecret) {
    EXPECT_EQ(WebSocketClient(host.port(), "/ws", "", "", false).handshake().status, 403);
    EXPECT_EQ(WebSocketClient(host.port(), "/ws?token=wrong", "", "", false).handshake().status, 403);
    // Checked before the first accepted handshake, so that a socket opened by either refused
    // client would show.
    EXPECT_EQ(sockets.load(), 0);
    EXPECT_EQ(WebSocketClient(host.port(), std::string("/ws?token=") + test_secret, "", "", false).handshake().status, 101);
    // Left at their defaults, the remaining arguments make the client send the secret by itself.
    EXPECT_EQ(WebSocketClient(host.port(), "/ws").handshake().status, 101);
    // The client can see the 101 before on_open has run on the server, so the count is polled
    // instead of compared at once.
    EXPECT_TRUE(wait_until([&] { return sockets.load() == 2; }));
}

TEST_F(HeadChecksTest, TheNotFoundPageIsBuiltOnlyForOwnPages) {
    // Without the secret the status is still 404, but the body is not the one the hook builds.
    const auto stranger = ask("GET", "/nowhere", {}, false);
    EXPECT_EQ(stranger.status, 404);
    EXPECT_NE(stranger.body, "404 page");
    EXPECT_EQ(hooks.load(), 0);
    EXPECT_EQ(ask("GET", "/nowhere", {}, true).body, "404 page");
    EXPECT_EQ(hooks.load(), 1);
}

TEST_F(HeadChecksTest, EveryAnswerRefusesForeignFraming) {
    // The five requests cover an open page, an own page with and without the secret, and both
    // forms of the not-found answer, so refusals are checked as well as successes.
    for (const auto& [target, with_secret] : std::vector<std::pair<std::string, bool>>{
             {"/", false}, {"/page", true}, {"/page", false}, {"/nowhere", true}, {"/nowhere", false}}) {
        const auto reply = ask("GET", target, {}, with_secret);
        EXPECT_EQ(reply.header("Content-Security-Policy"), "frame-ancestors 'self'") << target << " " << reply.status;
        EXPECT_EQ(reply.header("X-Frame-Options"), "SAMEORIGIN") << target << " " << reply.status;
    }
}

TEST_F(HeadChecksTest, EveryAnswerForbidsContentSniffing) {
    for (const auto& [target, with_secret] : std::vector<std::pair<std::string, bool>>{
             {"/", false}, {"/page", true}, {"/page", false}, {"/nowhere", true}, {"/nowhere", false}}) {
        const auto reply = ask("GET", target, {}, with_secret);
        EXPECT_EQ(reply.header("X-Content-Type-Options"), "nosniff") << target << " " << reply.status;
    }
    // A request that names another host must get the header too, whatever its status, which is not
    // compared here.
    EXPECT_EQ(ask("GET", "/", {{"Host", "elsewhere:80"}}, false).header("X-Content-Type-Options"), "nosniff");
    // Kept in a variable so that both checks look at the same handshake; an upgrade answer carries
    // the header as well.
    const WebSocketClient upgraded(host.port(), "/ws");
    EXPECT_EQ(upgraded.handshake().status, 101);
    EXPECT_EQ(upgraded.handshake().header("X-Content-Type-Options"), "nosniff");
}

// Sends a head announcing a huge body, reads the answer the head alone gets, then
// tries to send the body: the server has closed the connection long before its end.
struct HugeUpload {
    // Stays 0 when no status line could be read, which matches no expected status.
    int status = 0;
    // Counts what the local socket accepted, not what the server read, so it can be above zero
    // even when the server reads none of the body.
    std::uint64_t body_bytes_sent = 0;
};

// The extra headers go in just before Content-Length, so each of their lines must bring its own
// line end.
HugeUpload send_huge_upload(std::uint16_t port, const std::string& extra_headers, std::uint64_t size) {
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    socket.connect({boost::asio::ip::make_address("127.0.0.1"), port});
    const std::string head = "POST /upload HTTP/1.1\r\nHost: localhost:" + std::to_string(port) + "\r\n" + extra_headers +
                             "Content-Length: " + std::to_string(size) + "\r\n\r\n";
    // Only the head is sent here. The answer read below therefore cannot depend on a single byte
    // of the body.
    boost::asio::write(socket, boost::asio::buffer(head));
    HugeUpload result;
    timeval limit{10, 0};
    ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    boost::asio::streambuf answer;
    boost::system::error_code ec;
    // The status line is enough, so reading stops at the first line end. Passing ec keeps a closed
    // connection from throwing inside the sender's thread.
    boost::asio::read_until(socket, answer, "\r\n", ec);
    std::istream lines(&answer);
    std::string version;
    lines >> version >> result.status;
    const std::string chunk(1024 * 1024, 'b');
    while (result.body_bytes_sent < size) {
        // A call may take only part of the chunk, so the count grows by what was really written.
        // The error that ends the loop is the expected outcome: the server has closed its side.
        const auto written = socket.write_some(boost::asio::buffer(chunk), ec);
        if (ec) break;
        result.body_bytes_sent += written;
    }
    return result;
}

TEST_F(HeadChecksTest, ARefusedBodyIsNeverRead) {
    // 400 MiB, four hundred times the limit of /upload.
    const std::uint64_t size = 400ull * 1024 * 1024;
    const auto port = port_text();
    const auto secret_cookie = "Cookie: kestrova-" + port + "=" + test_secret + "\r\n";
    const auto own = "Origin: http://localhost:" + port + "\r\n";
    // Measured after the server has started, so its own start-up does not count as growth.
    const double before = resident_mib();
    struct Case {
        std::string headers;
        int status;
    };
    // Each row has one ground for refusal: a foreign origin despite the secret, no secret despite
    // our own origin, and a length over the limit when both are right.
    const std::vector<Case> cases{{"Origin: http://evil.example\r\n" + secret_cookie, 403},
                                  {own, 403},                       // no secret
                                  {own + secret_cookie, 413}};      // over the route's limit
    for (const auto& c : cases) {
        std::vector<std::thread> senders;
        // Sized before the threads start, because each of them keeps a reference to its own
        // element and the vector must not move them.
        std::vector<HugeUpload> results(3);
        for (auto& result : results)
            senders.emplace_back([&, this] { result = send_huge_upload(host.port(), c.headers, size); });
        // All senders are joined before their results are read, so these need no lock.
        for (auto& sender : senders) sender.join();
        for (const auto& result : results) {
            EXPECT_EQ(result.status, c.status) << c.headers;
            // Less than the announced size went out, so the connection ended early and the upload
            // was not swallowed to its end.
            EXPECT_LT(result.body_bytes_sent, size) << c.headers;
        }
    }
    const double growth = resident_mib() - before;
    // Server and senders share this process, so the bound also covers the 1 MiB chunk of each
    // sender. Keeping even one of the 400 MiB bodies in memory would go far beyond it.
    EXPECT_LT(growth, 16.0) << "resident memory grew by " << growth << " MiB";
    EXPECT_EQ(handled.load(), 0);
}

}  // namespace
}  // namespace kestrova::test
