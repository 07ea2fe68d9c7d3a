// The route of files the application names one by one, over real sockets: only
// named files are reachable, never outside their folder, and they are answered as
// static files are.
#include "temp_dir.hpp"
#include "test_client.hpp"
#include "test_server.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

// Serves files from a folder that also holds what must stay hidden: an unnamed file and links
// leading out. /_media is an open route whose resolver goes by the names in named, except for
// escape.png; /_own resolves whatever it is asked and relies on the access check. Both record the
// relative paths they were asked for.
class NamedFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        write_file(user() / "clip.mp4", std::string(1000, 'v'));
        write_file(user() / "pic.png", "png bytes");
        write_file(user() / "unnamed.png", "not named by anyone");
        write_file(user() / "sub" / "song.mp3", "mp3 bytes");
        write_file(user() / "пример.svg", "<svg/>");
        write_file(dir.path() / "secret.txt", "outside");
        // Listed in named below, so the resolver agrees to it and only the server's own check of
        // the folder can refuse.
        fs::create_symlink(dir.path() / "secret.txt", user() / "leak.png");
        fs::create_symlink(dir.path(), user() / "up");
        host.server().named_file_route("/_media", [this](std::string_view relative) -> std::optional<http::FileInFolder> {
            asked.emplace(relative);
            // Here the resolver itself hands back a path that climbs out, so the server has to
            // check the answer as well as the request.
            if (relative == "escape.png") return http::FileInFolder{user(), "../secret.txt"};
            if (!named.contains(std::string(relative))) return std::nullopt;
            return http::FileInFolder{user(), std::string(relative)};
        });
        // The user's own files, as the program serves them: only to its own pages.
        host.server().named_file_route(
            "/_own",
            [this](std::string_view relative) -> std::optional<http::FileInFolder> {
                asked.emplace(relative);
                return http::FileInFolder{user(), std::string(relative)};
            },
            http::Access::own_pages);
        host.start();
    }

    fs::path user() const { return dir.path() / "my_lesson"; }

    TempDir dir;
    TestServer host;
    // The last three are named on purpose though none may be served: a link to a file outside, a
    // path through a linked directory, and a file that does not exist.
    std::set<std::string> named{"clip.mp4", "pic.png", "sub/song.mp3", "пример.svg", "leak.png", "up/secret.txt", "missing.png"};
    std::set<std::string> asked;  // touched on the server's loop; read after the replies came
};

TEST_F(NamedFilesTest, ServesNamedFilesWithTheirContentTypes) {
    struct Case {
        const char* target;
        const char* body;
        const char* type;
    };
    // The percent-encoded target must be decoded before the resolver sees it, as named holds
    // пример.svg in plain UTF-8.
    for (const auto& c : {Case{"/_media/pic.png", "png bytes", "image/png"},
                          Case{"/_media/sub/song.mp3", "mp3 bytes", "audio/mpeg"},
                          Case{"/_media/%D0%BF%D1%80%D0%B8%D0%BC%D0%B5%D1%80.svg", "<svg/>", "image/svg+xml; charset=utf-8"}}) {
        const auto reply = get(host.port(), c.target);
        EXPECT_EQ(reply.status, 200) << c.target;
        EXPECT_EQ(reply.body, c.body) << c.target;
        EXPECT_EQ(reply.header("Content-Type"), c.type) << c.target;
        // An SVG opened on its own can carry script; the sandbox directive keeps it from running.
        EXPECT_EQ(reply.header("Content-Security-Policy"), "sandbox; default-src 'none'") << c.target;
    }
}

TEST_F(NamedFilesTest, NothingElseIsReachable) {
    // sub/song.mp3 is a named file, so the forms with %2F and a backslash show that neither counts
    // as a separator.
    for (const std::string target :
         {"/_media/unnamed.png", "/_media/missing.png", "/_media/leak.png", "/_media/up/secret.txt", "/_media/escape.png",
          "/_media/../my_lesson/unnamed.png", "/_media/%2E%2E/secret.txt", "/_media/sub%2Fsong.mp3",
          "/_media/sub\\song.mp3", "/_media/", "/_media", "/_mediax/pic.png", "/_media/./pic.png"}) {
        const auto reply = get(host.port(), target);
        // Not found, or refused as a malformed request before any route (a raw backslash).
        EXPECT_TRUE(reply.status == 404 || reply.status == 400) << target << ": " << reply.status;
        EXPECT_EQ(reply.body.find("outside"), std::string::npos) << target;
        EXPECT_EQ(reply.body.find("not named"), std::string::npos) << target;
    }
    // Climbing or hidden separators never reach the application's resolver at all.
    for (const auto& relative : asked) {
        // escape.png is in asked, but its climbing path came from the resolver's answer and is not
        // recorded.
        EXPECT_EQ(relative.find(".."), std::string::npos) << relative;
        EXPECT_EQ(relative.find('\\'), std::string::npos) << relative;
    }
}

TEST_F(NamedFilesTest, AVideoSeeksAndRevalidates) {
    // From byte 900 to the end of 1000 bytes is 900 to 999, which is 100 bytes.
    const auto ranged = get(host.port(), "/_media/clip.mp4", {{"Range", "bytes=900-"}});
    EXPECT_EQ(ranged.status, 206);
    EXPECT_EQ(ranged.header("Content-Range"), "bytes 900-999/1000");
    EXPECT_EQ(ranged.body, std::string(100, 'v'));
    EXPECT_EQ(ranged.header("Content-Type"), "video/mp4");

    const auto whole = get(host.port(), "/_media/clip.mp4");
    // Without an ETag the conditional request below would prove nothing, so the test stops here.
    ASSERT_FALSE(whole.header("ETag").empty());
    EXPECT_EQ(get(host.port(), "/_media/clip.mp4", {{"If-None-Match", whole.header("ETag")}}).status, 304);
    EXPECT_EQ(get(host.port(), "/_media/clip.mp4", {{"If-Modified-Since", whole.header("Last-Modified")}}).status, 304);
}

TEST_F(NamedFilesTest, OnlyReadingMethods) {
    ClientRequest post;
    post.method = "POST";
    post.target = "/_media/pic.png";
    // Host and Origin are the server's own, leaving the method as the ground for refusal.
    post.headers = {{"Host", "localhost:" + std::to_string(host.port())},
                    {"Origin", "http://localhost:" + std::to_string(host.port())}};
    EXPECT_EQ(fetch(host.port(), post).status, 405);
}

TEST_F(NamedFilesTest, AnOwnPagesRouteGivesItsFilesOnlyWithTheRunsSecret) {
    // The round without the secret has to come first: asked keeps its entries, so after the other
    // round it would contain pic.png in any case.
    for (const bool with_secret : {false, true}) {
        ClientRequest request;
        request.target = "/_own/pic.png";
        request.with_secret = with_secret;
        const auto reply = fetch(host.port(), request);
        EXPECT_EQ(reply.status, with_secret ? 200 : 403) << with_secret;
        EXPECT_EQ(reply.body == "png bytes", with_secret) << with_secret;
        // Refused on the head: the application is not even asked which file it is.
        EXPECT_EQ(asked.contains("pic.png"), with_secret) << with_secret;
    }
}

}  // namespace
}  // namespace kestrova::test
