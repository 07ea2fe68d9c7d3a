// "/favicon.ico" over a real socket: the product's icon, answered as any static file.
#include "app/icon_route.hpp"
#include "http/test_client.hpp"
#include "http/test_server.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

namespace kestrova::test {
namespace {

std::string icon_bytes() {
    std::string bytes;
    // The pattern repeats every 251 bytes, so a range served from a slightly wrong offset has a
    // different body. Byte 1490, for example, is 1490 - 5 * 251 = 235.
    for (int i = 0; i < 1500; ++i) bytes += static_cast<char>(i % 251);
    return bytes;
}

TEST(IconRoute, AnswersRangesAndConditionsLikeEveryStaticFile) {
    TempDir dir;
    const std::string bytes = icon_bytes();
    write_file(dir.path() / "_internal" / "icon.ico", bytes);
    TestServer host;
    app::register_icon_route(host.server(), (dir.path() / "_internal" / "icon.ico").string());
    host.start();

    const ClientReply whole = get(host.port(), "/favicon.ico");
    EXPECT_EQ(whole.status, 200);
    // Compared inside EXPECT_TRUE so that a failure prints the size and not 1500 binary bytes.
    EXPECT_TRUE(whole.body == bytes) << whole.body.size() << " bytes";
    EXPECT_EQ(whole.header("Content-Type"), "image/x-icon");
    EXPECT_EQ(whole.header("Accept-Ranges"), "bytes");

    struct Case {
        const char* range;
        int status;
        std::string body;
        const char* content_range;
    };
    // The ranges cover the first ten bytes, an open end that yields the last ten, and a start past
    // the end. The last one has no body and names only the full size.
    for (const Case& c : {Case{"bytes=0-9", 206, bytes.substr(0, 10), "bytes 0-9/1500"},
                          Case{"bytes=1490-", 206, bytes.substr(1490), "bytes 1490-1499/1500"},
                          Case{"bytes=5000-", 416, "", "bytes */1500"}}) {
        SCOPED_TRACE(c.range);
        const ClientReply part = get(host.port(), "/favicon.ico", {{"Range", c.range}});
        EXPECT_EQ(part.status, c.status);
        EXPECT_TRUE(part.body == c.body) << part.body.size() << " bytes";
        EXPECT_EQ(part.header("Content-Range"), c.content_range);
    }
    // Sends back the tag from the first reply, so the unchanged file needs no second transfer.
    const ClientReply again = get(host.port(), "/favicon.ico", {{"If-None-Match", whole.header("ETag")}});
    EXPECT_EQ(again.status, 304);
}

TEST(IconRoute, AnotherPictureKeepsItsTypeAndNothingLiesBelowThePath) {
    TempDir dir;
    write_file(dir.path() / "logo.png", "png bytes");
    write_file(dir.path() / "other.png", "not the icon");
    TestServer host;
    app::register_icon_route(host.server(), (dir.path() / "logo.png").string());
    host.start();
    const ClientReply icon = get(host.port(), "/favicon.ico");
    EXPECT_EQ(icon.status, 200);
    EXPECT_EQ(icon.body, "png bytes");
    EXPECT_EQ(icon.header("Content-Type"), "image/png");
    // Both pictures exist in the icon's folder, so a 404 shows that the route answers its exact
    // path and does not open up the folder. The last target guards against matching by prefix.
    for (const char* target : {"/favicon.ico/other.png", "/favicon.ico/logo.png", "/favicon.icox"}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(get(host.port(), target).status, 404);
    }
}

}  // namespace
}  // namespace kestrova::test
