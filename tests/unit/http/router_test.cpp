/*
 * Checks how the router chooses between exact routes, prefix routes and static folders, and that
 * WebSocket paths match exactly. The fixture registers handlers that answer with their own route,
 * and answer() turns whatever find() returns into one string, so each case is just a path and the
 * expected winner.
 */
#include "http/router.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

namespace kestrova::http {
namespace {

struct RouteCase {
    std::string path;
    std::string expected;   // the route or folder that answers; "" for none
};

class RouterTest : public ::testing::TestWithParam<RouteCase> {
protected:
    RouterTest() {
        // A longer route that ends in "/" answers everything below it, while the others answer
        // only themselves: "/_page/abc" reaches "/_page/", but "/page/" finds nothing. "/" is no
        // catch-all either, as "/x" shows.
        for (const std::string route : {"/", "/page", "/_page/", "/_page/upload/", "/resources/special"}) {
            // The route is captured by copy because the handler runs in answer(), long after the
            // loop variable is gone.
            router_.add(route, [route](const Request&) -> boost::asio::awaitable<Response> {
                Response named;
                named.body = route;
                co_return named;
            });
        }
        router_.add_static("/resources", "/srv/resources");
        // Registered with a trailing slash on purpose: the expected prefix is "/media", the same
        // form as a folder registered without one.
        router_.add_static("/media/", "/srv/media");
    }

    std::string answer(const std::string& path) const {
        const auto match = router_.find(path);
        if (match.folder) return "folder:" + match.folder->url_prefix;
        if (!match.handler) return "";
        // Each handler answers with its own route.
        boost::asio::io_context io;
        // The coroutine makes no progress until io.run() drives it, so calling get() on the future
        // before that would block forever. An exception from the handler would come out of get().
        auto named = boost::asio::co_spawn(io, (*match.handler)(Request{}), boost::asio::use_future);
        io.run();
        return named.get().body;
    }

    Router router_;
};

TEST_P(RouterTest, LongestMatchAnswers) {
    EXPECT_EQ(answer(GetParam().path), GetParam().expected) << GetParam().path;
}

// An exact route beats the folder around it: "/resources/special" reaches its handler and
// "/resources/specialx" falls back to the folder. A folder matches only at a path boundary, so
// "/resourcesx" finds nothing.
INSTANTIATE_TEST_SUITE_P(Paths, RouterTest,
                         ::testing::Values(RouteCase{"/", "/"}, RouteCase{"/page", "/page"},
                                           RouteCase{"/page/", ""}, RouteCase{"/pages", ""},
                                           RouteCase{"/x", ""}, RouteCase{"/_page/", "/_page/"},
                                           RouteCase{"/_page/abc", "/_page/"},
                                           RouteCase{"/_page/upload/7", "/_page/upload/"},
                                           RouteCase{"/_page", ""},
                                           RouteCase{"/resources", "folder:/resources"},
                                           RouteCase{"/resources/a/b.html", "folder:/resources"},
                                           RouteCase{"/resources/special", "/resources/special"},
                                           RouteCase{"/resources/specialx", "folder:/resources"},
                                           RouteCase{"/resourcesx", ""}, RouteCase{"/resourcesx/a", ""},
                                           RouteCase{"/media/a.png", "folder:/media"},
                                           RouteCase{"/mediax", ""}));

TEST(RouterWebSocket, ExactPathsOnly) {
    Router router;
    // An empty handler is enough, since only the presence of an entry is checked.
    router.add_websocket("/ws", {});
    EXPECT_NE(router.find_websocket("/ws"), nullptr);
    EXPECT_EQ(router.find_websocket("/ws/"), nullptr);
    EXPECT_EQ(router.find_websocket("/wss"), nullptr);
}

}  // namespace
}  // namespace kestrova::http
