// The server end to end over real sockets: routes, hooks, file answers,
// keep-alive and stop().
#include "log_capture.hpp"
#include "temp_dir.hpp"
#include "test_client.hpp"
#include "test_server.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace kestrova::test {
namespace {

using http::Request;
using http::Response;
using Awaitable = boost::asio::awaitable<Response>;

// Each test gets a fresh server with these routes but does not start it, so that it can first add
// hooks, routes or a log capture. After start() the loop runs on its own thread, and whatever a
// handler shares with the test body must allow for that.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = host.server();
        // "/" answers only for itself: "/nowhere" is a 404 and does not fall back to it.
        s.route("/", text_handler("main"));
        // Echoes what the server parsed, with fixed separators, so an empty part still shows: GET
        // /echo without query or body gives "GET /echo ?  | ".
        s.route("/echo", [](const Request& r) -> Awaitable {
            Response response;
            response.body = r.method + " " + r.path + " ? " + r.query + " | " + r.body;
            co_return response;
        }, {.methods = {"GET", "POST"}, .body_limit = 1024});
        // The final slash makes this a prefix route, so "/_page/42" and "/_page/x" both reach it.
        s.route("/_page/", text_handler("page prefix"));
        s.route("/fail", [](const Request&) -> Awaitable {
            throw std::runtime_error("сломалось");
            // Never reached, but the co_return makes the lambda a coroutine. Without it the
            // exception would leave the plain call instead of coming out when the answer is
            // awaited.
            co_return Response{};
        });
        s.route("/overridden", [](const Request&) -> Awaitable {
            Response response;
            // Set against the server's own value; AcceptRangesOnEveryResponse expects "bytes" to
            // win.
            response.set_header("Accept-Ranges", "none");
            co_return response;
        });
        s.route("/download", [this](const Request&) -> Awaitable {
            Response response;
            // The file is written anew for each request, so a test that never asks for /download
            // leaves the folder empty.
            response.file = write_file(scratch.path() / "archive.bin", std::string(100000, 'z'));
            response.download_name = "Мой урок.lesson";
            co_return response;
        });
        s.route("/missing-file", [](const Request&) -> Awaitable {
            Response response;
            // The handler itself succeeds; the failure comes only when the server turns to the
            // file, which is a different path from a throwing handler.
            response.file = "/nonexistent/file.bin";
            co_return response;
        });
    }

    // Must be called before host.start(). Both bodies repeat the path, and the error page also the
    // exception's text, so a test can tell that the hook was given the right request and failure.
    void with_hooks() {
        host.server().on_not_found([](const Request& r) -> Awaitable {
            Response response;
            response.status = 404;
            response.body = "страница 404 для " + r.path;
            co_return response;
        });
        host.server().on_error([](const Request& r, const std::string& what) -> Awaitable {
            Response response;
            response.status = 500;
            response.body = "страница 500 для " + r.path + ": " + what;
            co_return response;
        });
    }

    // Declared before host, so it is destroyed after it: the folder outlives the server whose
    // handler writes into it.
    TempDir scratch;
    TestServer host;
};

TEST_F(ServerTest, RoutesAnswerWithMethodPathQueryAndBody) {
    host.start();
    EXPECT_EQ(get(host.port(), "/").body, "main");
    // The query is handed over undecoded: %20 stays as it is, unlike an escape in the path.
    EXPECT_EQ(get(host.port(), "/echo?a=1&b=%20").body, "GET /echo ? a=1&b=%20 | ");
    EXPECT_EQ(get(host.port(), "/_page/42").body, "page prefix");
    EXPECT_EQ(get(host.port(), "/%65cho").body, "GET /echo ?  | ");   // the path is percent-decoded
    ClientRequest post;
    post.method = "POST";
    post.target = "/echo";
    post.body = "данные";
    // The origin has to name the port the server really got, which is known only once it runs.
    post.headers = {{"Origin", "http://localhost:" + std::to_string(host.port())}};
    EXPECT_EQ(fetch(host.port(), post).body, "POST /echo ?  | данные");
}

TEST_F(ServerTest, HooksAnswerUnknownPathsAndFailures) {
    with_hooks();
    host.start();
    const auto missing = get(host.port(), "/nowhere");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "страница 404 для /nowhere");
    const auto failed = get(host.port(), "/fail");
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(failed.body, "страница 500 для /fail: сломалось");
    const auto no_file = get(host.port(), "/missing-file");
    EXPECT_EQ(no_file.status, 500);
    // The server goes on after a failure.
    EXPECT_EQ(get(host.port(), "/").body, "main");
}

TEST_F(ServerTest, HandlerFailureIsLoggedWithItsText) {
    LogCapture log;
    host.start();
    get(host.port(), "/fail");
    // Once the loop has returned, the server's thread writes no more log lines, so the captured
    // list is complete.
    ASSERT_TRUE(host.stop_and_wait());
    const auto lines = log.lines();
    const auto at = std::find(lines.begin(), lines.end(), "error Ошибка обработки запроса /fail");
    ASSERT_NE(at, lines.end());
    // Stops the test before the next line would dereference the end of the list.
    ASSERT_NE(at + 1, lines.end());
    EXPECT_EQ(*(at + 1), "error сломалось");
}

// The run's secret comes in the window's first address; other accounts may read logs.
TEST_F(ServerTest, AFailedRequestIsLoggedWithoutItsQuery) {
    // The error page fails too, so that the log line for that second failure is checked along with
    // the first.
    host.server().on_error([](const Request&, const std::string&) -> Awaitable {
        throw std::runtime_error("500 page failed");
        co_return Response{};
    });
    LogCapture log;
    host.start();
    // A std::string, because two character pointers cannot be joined with + in the targets below.
    const std::string secret = test_secret;
    // The secret comes both as the first parameter and behind another one, and with a throwing
    // handler as well as an unreadable file.
    for (const std::string target : {"/fail?token=" + secret, "/fail?a=1&token=" + secret, "/missing-file?token=" + secret})
        EXPECT_EQ(get(host.port(), target).status, 500) << target;
    ASSERT_TRUE(host.stop_and_wait());
    const auto lines = log.lines();
    for (const std::string& line : lines) EXPECT_EQ(line.find(secret), std::string::npos) << line;
    // The path stays in the log and "…" takes the place of the query. Looking for these lines also
    // keeps the search above from passing on an empty log.
    for (const std::string line : {"error Ошибка обработки запроса /fail?…", "error Ошибка страницы ошибки для запроса /fail?…",
                                   "error Ошибка обработки запроса /missing-file?…"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

TEST_F(ServerTest, PlainFallbacksWithoutHooks) {
    host.start();
    EXPECT_EQ(get(host.port(), "/nowhere").status, 404);
    EXPECT_EQ(get(host.port(), "/fail").status, 500);
}

// A failing 404 hook turns the answer into a 500, and a failing error hook still leaves one to
// send.
TEST_F(ServerTest, FailingHooksStillGiveA500) {
    host.server().on_not_found([](const Request&) -> Awaitable {
        throw std::runtime_error("404 page failed");
        co_return Response{};
    });
    host.server().on_error([](const Request&, const std::string&) -> Awaitable {
        throw std::runtime_error("500 page failed");
        co_return Response{};
    });
    host.start();
    EXPECT_EQ(get(host.port(), "/nowhere").status, 500);
    EXPECT_EQ(get(host.port(), "/fail").status, 500);
}

// Covers a plain answer, both hooks, a handler that sets the field itself, a file, and a request
// with a foreign Host.
TEST_F(ServerTest, AcceptRangesOnEveryResponse) {
    with_hooks();
    host.start();
    for (const std::string target : {"/", "/nowhere", "/fail", "/overridden", "/download"}) {
        const auto reply = get(host.port(), target);
        EXPECT_EQ(reply.header("Accept-Ranges"), "bytes") << target << " " << reply.status;
    }
    const auto refused = get(host.port(), "/", {{"Host", "evil.example"}});
    EXPECT_EQ(refused.header("Accept-Ranges"), "bytes");
}

TEST_F(ServerTest, FileStreamsAsAttachmentWithUtf8Name) {
    host.start();
    const auto reply = get(host.port(), "/download");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, std::string(100000, 'z'));
    EXPECT_EQ(reply.header("Content-Length"), "100000");
    EXPECT_EQ(reply.header("Content-Type"), "application/octet-stream");
    // The name is percent-encoded UTF-8: each Cyrillic letter is two bytes and so two escapes, "М"
    // being %D0%9C, the space is %20, and ".lesson" stays plain.
    EXPECT_NE(reply.header("Content-Disposition")
                  .find("filename*=UTF-8''%D0%9C%D0%BE%D0%B9%20%D1%83%D1%80%D0%BE%D0%BA.lesson"),
              std::string::npos)
        << reply.header("Content-Disposition");
}

// Content-Length still gives the size a GET would send, though no body follows.
TEST_F(ServerTest, HeadSendsHeadersOnly) {
    host.start();
    ClientRequest head;
    head.method = "HEAD";
    head.target = "/download";
    const auto reply = fetch(host.port(), head);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.header("Content-Length"), "100000");
    EXPECT_TRUE(reply.body.empty());
}

TEST_F(ServerTest, KeepAliveServesSeveralRequestsOnOneConnection) {
    host.start();
    const std::string host_line = "Host: localhost:" + std::to_string(host.port()) + "\r\n";
    // All three requests go out in one write, before any answer is read. Only the last asks to
    // close; raw_exchange reads until the server closes, so without that field it would wait on an
    // idle connection.
    const auto answer = raw_exchange(host.port(), "GET / HTTP/1.1\r\n" + host_line + "\r\n" +
                                                      "GET /_page/x HTTP/1.1\r\n" + host_line + "\r\n" +
                                                      "GET / HTTP/1.1\r\n" + host_line + "Connection: close\r\n\r\n");
    auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (auto at = answer.find(what); at != std::string::npos; at = answer.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("HTTP/1.1 200 OK"), 3u) << answer;
    EXPECT_EQ(count("main"), 2u);
    EXPECT_EQ(count("page prefix"), 1u);
}

// The head as it goes out: the request's version, the Connection field it needs
// and the blank line before the body, with nothing more or less in the body.
TEST_F(ServerTest, AnswersCarryTheVersionAndConnectionOfTheRequest) {
    host.start();
    const std::string host_line = "Host: localhost:" + std::to_string(host.port()) + "\r\n";
    // HTTP/1.0 without keep-alive ends the connection after its answer, which lets raw_exchange
    // return in every case.
    const std::string closing = "GET / HTTP/1.0\r\n" + host_line + "\r\n";
    struct Case {
        std::string request;
        std::string status_line;
        std::string connection;  // the field's line, or "" for none
        std::size_t answers;     // a kept connection answers the closing request after it
    };
    // In the second case the connection is kept, so the closing request is answered too and there
    // are 2 answers. In the third the server closes after the first, and the closing request gets
    // none.
    const std::vector<Case> cases{
        {closing, "HTTP/1.0 200 OK\r\n", "", 1},
        {"GET / HTTP/1.0\r\n" + host_line + "Connection: keep-alive\r\n\r\n" + closing, "HTTP/1.0 200 OK\r\n",
         "Connection: keep-alive\r\n", 2},
        {"GET / HTTP/1.1\r\n" + host_line + "Connection: close\r\n\r\n" + closing, "HTTP/1.1 200 OK\r\n",
         "Connection: close\r\n", 1},
    };
    for (const auto& c : cases) {
        const auto answer = raw_exchange(host.port(), c.request);
        // rfind from position 0 can match only at the very start, so this is a prefix test.
        EXPECT_EQ(answer.rfind(c.status_line, 0), 0u) << answer;
        const auto blank = answer.find("\r\n\r\n");
        ASSERT_NE(blank, std::string::npos) << answer;
        // The extra 2 keeps the line end of the last field, so a search for a whole line also
        // finds that one.
        const auto head = answer.substr(0, blank + 2);
        if (c.connection.empty())
            EXPECT_EQ(head.find("Connection:"), std::string::npos) << head;
        else
            EXPECT_NE(head.find(c.connection), std::string::npos) << head;
        EXPECT_NE(head.find("\r\nContent-Length: 4\r\n"), std::string::npos) << head;
        EXPECT_EQ(answer.substr(blank + 4, 4), "main") << answer;
        std::size_t answers = 0;
        for (auto at = answer.find("HTTP/1."); at != std::string::npos; at = answer.find("HTTP/1.", at + 1)) ++answers;
        EXPECT_EQ(answers, c.answers) << answer;
        // Together with the count, this shows that nothing follows the last body.
        EXPECT_TRUE(answer.ends_with("\r\n\r\nmain")) << answer;
    }
}

// A body larger than the socket takes at once, behind more header fields than
// fit one gather write, arrives whole and the connection serves the next request.
TEST_F(ServerTest, LargeTextAnswerWithManyHeadersArrivesWhole) {
    std::string large(12 * 1024 * 1024, '\0');
    // Neighbouring bytes differ: 0, 1 and 2 give 'a', 'f' and 'k', since 31 % 26 is 5 and 62 % 26
    // is 10. The pattern repeats after 26 bytes, so data shifted by anything but a multiple of 26
    // fails the comparison.
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>('a' + i * 31 % 26);
    host.server().route("/large", [&large](const Request&) -> Awaitable {
        Response response;
        // Squares tie each value to its own field, as in "X-Field-3: 9".
        for (int i = 0; i < 20; ++i) response.set_header("X-Field-" + std::to_string(i), std::to_string(i * i));
        response.body = large;
        co_return response;
    });
    host.start();
    const std::string host_line = "Host: localhost:" + std::to_string(host.port()) + "\r\n";
    const auto answer = raw_exchange(host.port(), "GET /large HTTP/1.1\r\n" + host_line + "\r\n" +
                                                      "GET / HTTP/1.1\r\n" + host_line + "Connection: close\r\n\r\n");
    const auto first_blank = answer.find("\r\n\r\n");
    ASSERT_NE(first_blank, std::string::npos);
    const auto head = answer.substr(0, first_blank);
    for (int i = 0; i < 20; ++i)
        EXPECT_NE(head.find("X-Field-" + std::to_string(i) + ": " + std::to_string(i * i) + "\r\n"), std::string::npos) << i;
    // Comparing to a number keeps 12 MiB of text out of the failure message.
    EXPECT_EQ(answer.compare(first_blank + 4, large.size(), large), 0);
    // The check above does not end the test; if the answer broke off before this point, substr
    // throws and the test fails here.
    const auto rest = answer.substr(first_blank + 4 + large.size());
    EXPECT_EQ(rest.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << rest.substr(0, 200);
    EXPECT_TRUE(rest.ends_with("\r\n\r\nmain")) << rest;
}

TEST_F(ServerTest, ListensOnBothLoopbackAddressesOfLocalhost) {
    host.start();
    for (const std::string address : {"127.0.0.1", "::1"}) {
        ClientRequest request;
        request.address = address;
        EXPECT_EQ(fetch(host.port(), request).body, "main") << address;
    }
}

// Builds its own TestServer, because the fixture's server is constructed with default options.
TEST(FreePortTest, PortIsFreeOnBothAddresses) {
    const auto port = http::find_free_port();
    EXPECT_GT(port, 0);
    http::ServerOptions options;
    options.port = port;
    TestServer host(options);
    host.server().route("/", text_handler("here"));
    host.start();
    EXPECT_EQ(host.port(), port);
    EXPECT_EQ(get(port, "/").body, "here");
}

// The constructor accepts the address; it is start() that throws, in the caller and without the
// loop having run.
TEST(ServerOptionsTest, RefusesANonLoopbackHost) {
    boost::asio::io_context loop;
    http::ServerOptions options;
    options.host = "0.0.0.0";
    http::Server server(loop, options);
    EXPECT_THROW(server.start(), std::invalid_argument);
}

TEST_F(ServerTest, StopEndsTheLoopAndRunsShutdownOnce) {
    // Atomic, since the loop has its own thread; a count rather than a flag, so that a second call
    // would show.
    std::atomic<int> shutdowns{0};
    std::atomic<bool> on_loop{false};
    host.server().on_shutdown([&] { ++shutdowns; });
    host.start();
    EXPECT_EQ(get(host.port(), "/").body, "main");
    // An idle keep-alive connection does not hold the loop.
    StalledClient idle(host.port(), "");
    ASSERT_TRUE(host.stop_and_wait());
    EXPECT_EQ(shutdowns.load(), 1);
    EXPECT_TRUE(idle.closed_by_server(std::chrono::seconds(5)));
}

TEST_F(ServerTest, StopClosesTheConnectionOfAWaitingHandler) {
    // The handler finishes on its own; its answer has nowhere to go.
    std::atomic<bool> entered{false};
    host.server().route("/slow", [&entered](const Request&) -> Awaitable {
        entered = true;
        // The timer waits on the handler's own executor and so does not block the loop, which can
        // act on stop() during the 300 ms.
        boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, std::chrono::milliseconds(300));
        co_await timer.async_wait(boost::asio::use_awaitable);
        co_return Response{};
    });
    host.start();
    std::atomic<bool> failed{false};
    // The request runs on its own thread because it blocks until the connection ends. The
    // exception is caught there, as one leaving a thread would end the whole test program.
    std::thread client([&] {
        try {
            get(host.port(), "/slow");
        } catch (const std::exception&) {
            failed = true;
        }
    });
    while (!entered) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Reached only after the handler has set entered, so stop() meets a request that is truly
    // being handled.
    ASSERT_TRUE(host.stop_and_wait());
    // Joined before failed is read, so the client has seen how its request ended.
    client.join();
    EXPECT_TRUE(failed);
}

}  // namespace
}  // namespace kestrova::test
