// The static route over real sockets: look-up, content types, byte ranges,
// validators and conditional requests.
#include "http/file_validators.hpp"
#include "http/small_file_cache.hpp"
#include "temp_dir.hpp"
#include "test_client.hpp"
#include "test_server.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;
using http::Request;
using http::Response;

// Byte i is 'A' + i % 26, so each offset has a predictable letter: 0-9 hold "ABCDEFGHIJ" and 95-99
// hold "RSTUV" (95 % 26 = 17). The range tests cut their expected bodies out of this string.
std::string hundred_bytes() {
    std::string s;
    for (int i = 0; i < 100; ++i) s += static_cast<char>('A' + i % 26);
    return s;
}

class StaticFilesTest : public ::testing::Test {
protected:
    // Files, route and not-found hook are all in place before host.start(), so a test can send its
    // first request at once. Each test gets a fresh fixture, and with it its own files and server.
    void SetUp() override {
        write("page.html", "<html>страница</html>");
        write("data.bin", hundred_bytes());
        write("empty.txt", "");
        write("sub/inner.css", "body{}");
        write("пример файла.txt", "русское имя");
        host.server().static_route("/resources", resources());
        host.server().on_not_found([](const Request& r) -> boost::asio::awaitable<Response> {
            Response response;
            response.status = 404;
            // The fixed prefix marks the reply as the hook's own, which lets a test tell it from a
            // 404 made elsewhere in the server.
            response.body = "not found: " + r.path;
            co_return response;
        });
        host.start();
    }

    fs::path resources() const { return dir.path() / "resources"; }
    fs::path write(const std::string& relative, const std::string& content) const {
        return write_file(resources() / relative, content);
    }
    ClientReply fetch_with(const std::string& target, std::vector<http::Header> headers) const {
        return get(host.port(), target, std::move(headers));
    }

    // Declared before host, and so destroyed after it: the server goes first, while the directory
    // object it serves from still exists.
    TempDir dir;
    TestServer host;
};

TEST_F(StaticFilesTest, ServesFilesUnderThePrefix) {
    const auto page = get(host.port(), "/resources/page.html");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body, "<html>страница</html>");
    // The length counts bytes, not letters: the eight Cyrillic letters take 16 bytes in UTF-8,
    // which with 13 bytes of tags makes 29.
    EXPECT_EQ(page.header("Content-Length"), std::to_string(page.body.size()));
    EXPECT_EQ(get(host.port(), "/resources/sub/inner.css").body, "body{}");
    // The escapes are the UTF-8 bytes of the Cyrillic name written in SetUp, with %20 for its
    // space, so the path has to be decoded before the file is looked up.
    EXPECT_EQ(get(host.port(), "/resources/%D0%BF%D1%80%D0%B8%D0%BC%D0%B5%D1%80%20%D1%84%D0%B0%D0%B9%D0%BB%D0%B0.txt").body,
              "русское имя");
    EXPECT_EQ(get(host.port(), "/resources/empty.txt").status, 200);
    // The query is not part of the file name; a look-up that kept "?v=2" would miss the file.
    EXPECT_EQ(get(host.port(), "/resources/page.html?v=2").status, 200);
}

TEST_F(StaticFilesTest, MissingFilesAndFoldersGoToTheNotFoundHook) {
    // Besides a missing file, these are folders, the bare prefix with and without its slash, and
    // paths that merely begin with the same letters. "/resourcesx/page.html" would reach a real
    // file if the prefix were cut off without checking that a slash follows it.
    for (const std::string target : {"/resources/nothing.html", "/resources/sub", "/resources/sub/", "/resources",
                                     "/resources/", "/resourcesx", "/resourcesx/page.html", "/resources.html"}) {
        const auto reply = get(host.port(), target);
        EXPECT_EQ(reply.status, 404) << target;
        EXPECT_EQ(reply.body.rfind("not found: ", 0), 0u) << target << ": " << reply.body;
        // The hook sets only status and body, so this field is added outside it, even for targets
        // that lie beyond the prefix.
        EXPECT_EQ(reply.header("Accept-Ranges"), "bytes") << target;
    }
}

// One request against the 100 bytes of data.bin and what must come back. For a 416 the body field
// is left empty and is not compared.
struct RangeCase {
    std::string range;
    int status;
    std::string body;            // expected body for 200/206
    std::string content_range;   // "" when none is expected
};

// GoogleTest finds this by argument-dependent look-up and prints the range in failure messages
// instead of the raw bytes of the struct. It has to stay in the namespace of RangeCase for that.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << '"' << c.range << '"'; }

// Joins the fixture with the parameter, so each RangeCase runs as a test of its own with its own
// server.
class StaticRangeTest : public StaticFilesTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(StaticRangeTest, AnswersTheRange) {
    const auto& c = GetParam();
    const auto reply = fetch_with("/resources/data.bin", {{"Range", c.range}});
    EXPECT_EQ(reply.status, c.status);
    // For the 200 cases the expected value is "", which relies on header() giving an empty string
    // for a field that is absent.
    EXPECT_EQ(reply.header("Content-Range"), c.content_range);
    EXPECT_EQ(reply.header("Accept-Ranges"), "bytes");
    if (c.status != 416) {
        EXPECT_EQ(reply.body, c.body);
        EXPECT_EQ(reply.header("Content-Length"), std::to_string(c.body.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, StaticRangeTest,
    ::testing::Values(RangeCase{"bytes=0-9", 206, hundred_bytes().substr(0, 10), "bytes 0-9/100"},
                      RangeCase{"bytes=10-", 206, hundred_bytes().substr(10), "bytes 10-99/100"},
                      RangeCase{"bytes=-5", 206, hundred_bytes().substr(95), "bytes 95-99/100"},
                      RangeCase{"bytes=95-500", 206, hundred_bytes().substr(95), "bytes 95-99/100"},
                      RangeCase{"bytes=100-", 416, "", "bytes */100"},
                      RangeCase{"bytes=500-600", 416, "", "bytes */100"},
                      RangeCase{"bytes=5-2", 200, hundred_bytes(), ""},
                      RangeCase{"bytes=x-y", 200, hundred_bytes(), ""},
                      RangeCase{"pages=1-2", 200, hundred_bytes(), ""},
                      RangeCase{"bytes=0-1,4-5", 200, hundred_bytes(), ""}));

// A range needs its start below the file size, and with size 0 not even offset 0 qualifies. So
// "bytes=0-", which fits any file with content, is refused here, with 0 as the reported size.
TEST_F(StaticFilesTest, EmptyFileHasNoSatisfiableRange) {
    const auto reply = fetch_with("/resources/empty.txt", {{"Range", "bytes=0-"}});
    EXPECT_EQ(reply.status, 416);
    EXPECT_EQ(reply.header("Content-Range"), "bytes */0");
}

TEST_F(StaticFilesTest, HeadGivesTheHeadersOfGet) {
    ClientRequest head;
    head.method = "HEAD";
    head.target = "/resources/data.bin";
    const auto reply = fetch(host.port(), head);
    const auto full = get(host.port(), "/resources/data.bin");
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.body.empty());
    // The length is that of the body a GET would carry, although HEAD sends none.
    EXPECT_EQ(reply.header("Content-Length"), "100");
    EXPECT_EQ(reply.header("ETag"), full.header("ETag"));
    EXPECT_EQ(reply.header("Last-Modified"), full.header("Last-Modified"));
    EXPECT_EQ(reply.header("Accept-Ranges"), "bytes");
}

TEST_F(StaticFilesTest, NotModifiedByETag) {
    const auto first = get(host.port(), "/resources/data.bin");
    const auto etag = first.header("ETag");
    ASSERT_FALSE(etag.empty());
    // A match is found with the tag itself, with its weak form "W/", anywhere in a list, and with
    // "*", which stands for any existing file. The "*" is spelled as std::string because the
    // elements of a braced list under auto must share one type.
    for (const auto& value : {etag, "W/" + etag, "\"stale\", " + etag, std::string("*")}) {
        const auto again = fetch_with("/resources/data.bin", {{"If-None-Match", value}});
        EXPECT_EQ(again.status, 304) << value;
        EXPECT_TRUE(again.body.empty());
        EXPECT_EQ(again.header("ETag"), etag);
        EXPECT_EQ(again.header("Accept-Ranges"), "bytes");
    }
    EXPECT_EQ(fetch_with("/resources/data.bin", {{"If-None-Match", "\"stale\""}}).status, 200);
}

TEST_F(StaticFilesTest, NotModifiedByDate) {
    const auto file = resources() / "data.bin";
    // Set before the first request, so Last-Modified reports the moved time: two days back, yet
    // still far later than the 1994 date used below.
    fs::last_write_time(file, fs::last_write_time(file) - std::chrono::hours(48));
    const auto first = get(host.port(), "/resources/data.bin");
    const auto modified = first.header("Last-Modified");
    ASSERT_FALSE(modified.empty());
    EXPECT_EQ(fetch_with("/resources/data.bin", {{"If-Modified-Since", modified}}).status, 304);
    EXPECT_EQ(fetch_with("/resources/data.bin", {{"If-Modified-Since", "Sun, 06 Nov 1994 08:49:37 GMT"}}).status, 200);
    // A date that cannot be parsed counts as no condition at all, so the file is sent in full.
    EXPECT_EQ(fetch_with("/resources/data.bin", {{"If-Modified-Since", "not a date"}}).status, 200);
    // If-None-Match decides when both are sent.
    EXPECT_EQ(fetch_with("/resources/data.bin", {{"If-None-Match", "\"stale\""}, {"If-Modified-Since", modified}}).status,
              200);
}

TEST_F(StaticFilesTest, ValidatorsChangeWhenTheFileChanges) {
    const auto before = get(host.port(), "/resources/data.bin").header("ETag");
    const auto file = write("data.bin", "changed content");
    // Moves the time on explicitly, because two writes close together can fall into the same
    // second, which is all an HTTP date can express. The size changes too, from 100 bytes to 15.
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
    const auto after = fetch_with("/resources/data.bin", {{"If-None-Match", before}});
    EXPECT_EQ(after.status, 200);
    EXPECT_EQ(after.body, "changed content");
    EXPECT_NE(after.header("ETag"), before);
}

// The validators are kept per version of a file: a rewrite of the same size
// with a new time must not be answered with the old ones, nor its ranges from
// the old content; the old version's time brings its own validators back.
TEST_F(StaticFilesTest, ValidatorsFollowEachVersionOfTheFile) {
    const auto path = resources() / "data.bin";
    const auto first_time = fs::last_write_time(path);
    const auto first = get(host.port(), "/resources/data.bin");
    // Asks twice for the unchanged file, so a tag that is remembered must equal the one first
    // worked out.
    EXPECT_EQ(get(host.port(), "/resources/data.bin").header("ETag"), first.header("ETag"));

    std::string rewritten = hundred_bytes();
    // Reversing keeps the size at 100, so size alone cannot reveal the rewrite; the time set below
    // has to.
    std::reverse(rewritten.begin(), rewritten.end());
    write("data.bin", rewritten);
    fs::last_write_time(path, first_time + std::chrono::seconds(7));
    const auto second = fetch_with("/resources/data.bin", {{"If-None-Match", first.header("ETag")}});
    EXPECT_EQ(second.status, 200);
    EXPECT_EQ(second.body, rewritten);
    EXPECT_NE(second.header("ETag"), first.header("ETag"));
    EXPECT_NE(second.header("Last-Modified"), first.header("Last-Modified"));
    EXPECT_EQ(fetch_with("/resources/data.bin", {{"If-None-Match", second.header("ETag")}}).status, 304);
    EXPECT_EQ(fetch_with("/resources/data.bin", {{"If-Modified-Since", first.header("Last-Modified")}}).status, 200);
    // If-Range carries the new tag, so the range holds. The reversed content ends in "JIHGFEDCBA",
    // while the old bytes 90-99 were "MNOPQRSTUV", so a piece taken from the old version would
    // show.
    const auto part = fetch_with("/resources/data.bin", {{"Range", "bytes=90-"}, {"If-Range", second.header("ETag")}});
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.body, rewritten.substr(90));
    EXPECT_EQ(part.header("Content-Range"), "bytes 90-99/100");

    // Only the time goes back; the bytes stay reversed. The test therefore expects equal size and
    // time to bring equal validators whatever the content, and it does not compare the body.
    fs::last_write_time(path, first_time);
    const auto back = get(host.port(), "/resources/data.bin");
    EXPECT_EQ(back.header("ETag"), first.header("ETag"));
    EXPECT_EQ(back.header("Last-Modified"), first.header("Last-Modified"));
}

// More versions than the cache keeps: every answer still has its own file's tag.
TEST_F(StaticFilesTest, ValidatorsStayRightBeyondTheCacheCapacity) {
    const auto path = resources() / "data.bin";
    const auto start = fs::last_write_time(path);
    std::set<std::string> tags;
    const std::size_t versions = http::FileValidatorCache::capacity + 50;
    for (std::size_t i = 0; i < versions; ++i) {
        // Steps of a whole second give each version its own Last-Modified as well; the first step,
        // i = 0, keeps the original time.
        fs::last_write_time(path, start + std::chrono::seconds(i));
        const auto reply = get(host.port(), "/resources/data.bin");
        EXPECT_EQ(fetch_with("/resources/data.bin", {{"If-None-Match", reply.header("ETag")}}).status, 304) << i;
        tags.insert(reply.header("ETag"));
    }
    // The set drops duplicates, so its size reaches the number of versions only if no two of them
    // shared a tag.
    EXPECT_EQ(tags.size(), versions);
}

TEST_F(StaticFilesTest, IfRangeKeepsTheRangeOnlyForTheCurrentFile) {
    const auto first = get(host.port(), "/resources/data.bin");
    const auto etag = first.header("ETag");
    const auto modified = first.header("Last-Modified");
    struct Case {
        std::string if_range;
        int status;
    };
    // If-Range compares strictly: the weak form "W/" of the right tag, which is good enough for
    // If-None-Match, loses the range here. A date counts only if it is the file's own
    // Last-Modified. On a mismatch the Range is dropped and all 100 bytes are sent, with no error.
    for (const auto& c : {Case{etag, 206}, Case{"\"stale\"", 200}, Case{"W/" + etag, 200}, Case{modified, 206},
                          Case{"Sun, 06 Nov 1994 08:49:37 GMT", 200}}) {
        const auto reply = fetch_with("/resources/data.bin", {{"Range", "bytes=0-9"}, {"If-Range", c.if_range}});
        EXPECT_EQ(reply.status, c.status) << c.if_range;
        EXPECT_EQ(reply.body.size(), c.status == 206 ? 10u : 100u) << c.if_range;
    }
}

TEST_F(StaticFilesTest, ContentTypesOfTheUsualKinds) {
    // Text formats, JSON and SVG carry a charset, the other types do not. "a.JPEG" shows that the
    // case of the extension does not matter, and an unknown or absent extension falls back to
    // application/octet-stream.
    const std::vector<std::pair<std::string, std::string>> types = {
        {"a.html", "text/html; charset=utf-8"},       {"a.css", "text/css; charset=utf-8"},
        {"a.js", "text/javascript; charset=utf-8"},   {"a.mjs", "text/javascript; charset=utf-8"},
        {"a.json", "application/json; charset=utf-8"}, {"a.svg", "image/svg+xml; charset=utf-8"},
        {"a.txt", "text/plain; charset=utf-8"},       {"a.png", "image/png"},
        {"a.jpg", "image/jpeg"},                      {"a.JPEG", "image/jpeg"},
        {"a.gif", "image/gif"},                       {"a.webp", "image/webp"},
        {"a.ico", "image/x-icon"},                    {"a.bmp", "image/bmp"},
        {"a.mp4", "video/mp4"},                       {"a.webm", "video/webm"},
        {"a.ogv", "video/ogg"},                       {"a.ogg", "audio/ogg"},
        {"a.mp3", "audio/mpeg"},                      {"a.wav", "audio/wav"},
        {"a.m4a", "audio/mp4"},                       {"a.aac", "audio/aac"},
        {"a.flac", "audio/flac"},                     {"a.woff", "font/woff"},
        {"a.woff2", "font/woff2"},                    {"a.ttf", "font/ttf"},
        {"a.otf", "font/otf"},                        {"a.pdf", "application/pdf"},
        {"a.wasm", "application/wasm"},               {"a.unknownext", "application/octet-stream"},
        {"noextension", "application/octet-stream"},
    };
    for (const auto& [name, type] : types) {
        // Each file holds the single byte "x", so the type can come only from the name.
        write("types/" + name, "x");
        EXPECT_EQ(get(host.port(), "/resources/types/" + name).header("Content-Type"), type) << name;
    }
}

TEST_F(StaticFilesTest, LargeFileStreamsWholeAndInRanges) {
    std::string big(3 * 1024 * 1024 + 17, '\0');
    // The values repeat every 251 bytes, a prime, so blocks of a power-of-two size begin at
    // different points of the cycle and a lost, doubled or swapped block changes the content. The
    // extra 17 bytes leave a partial block at the end.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 % 251);
    write("video.mp4", big);
    EXPECT_EQ(get(host.port(), "/resources/video.mp4").body, big);
    const auto part = fetch_with("/resources/video.mp4", {{"Range", "bytes=1000000-2100000"}});
    EXPECT_EQ(part.status, 206);
    // Both ends of a range are included: 2100000 - 1000000 + 1 = 1100001 bytes.
    EXPECT_EQ(part.body, big.substr(1000000, 1100001));
}

// Joins the fields in the order received, so comparing two results checks names, values and order
// together. A field whose value varied from reply to reply would make them differ.
std::string header_lines(const ClientReply& reply) {
    std::string lines;
    for (const auto& header : reply.headers) lines += header.name + ": " + header.value + "\n";
    return lines;
}

// A small file left alone long enough is answered from memory; a change on disk
// must still show at the very next request, with the new validators.
TEST_F(StaticFilesTest, SettledSmallFilesStayRightOnTheWire) {
    const auto path = resources() / "data.bin";
    const auto written = fs::last_write_time(path);
    // Waits until the file is older than the settle time, with 200 ms to spare; both times come
    // from the file clock, so they can be subtracted. The assertion is fatal because a younger
    // file would leave the in-memory path untested.
    ASSERT_TRUE(wait_until([&] {
        return fs::file_time_type::clock::now() - written >
               http::SmallFileCache::default_settle_time + std::chrono::milliseconds(200);
    }));
    const auto first = get(host.port(), "/resources/data.bin");
    // Whole, partial and conditional requests alternate, so each kind is also answered after the
    // others have used the same file.
    for (int i = 0; i < 3; ++i) {
        const auto again = get(host.port(), "/resources/data.bin");
        EXPECT_EQ(again.status, 200);
        EXPECT_EQ(again.body, hundred_bytes());
        EXPECT_EQ(header_lines(again), header_lines(first));
        const auto part = fetch_with("/resources/data.bin", {{"Range", "bytes=95-"}});
        EXPECT_EQ(part.status, 206);
        EXPECT_EQ(part.body, hundred_bytes().substr(95));
        EXPECT_EQ(part.header("Content-Range"), "bytes 95-99/100");
        EXPECT_EQ(fetch_with("/resources/data.bin", {{"If-None-Match", first.header("ETag")}}).status, 304);
    }

    std::string rewritten = hundred_bytes();
    std::reverse(rewritten.begin(), rewritten.end());
    const auto time = fs::last_write_time(path);
    {
        // Opening with in and out together keeps the existing content, where out alone would
        // truncate. The file is overwritten in place and stays 100 bytes long throughout. The
        // block closes the stream before the time is set below, since a later flush would move the
        // time again.
        std::ofstream out(path, std::ios::binary | std::ios::in | std::ios::out);
        out << rewritten;
    }
    fs::last_write_time(path, time + std::chrono::seconds(3));
    const auto changed = fetch_with("/resources/data.bin", {{"If-None-Match", first.header("ETag")}});
    EXPECT_EQ(changed.status, 200);
    EXPECT_EQ(changed.body, rewritten);
    EXPECT_NE(changed.header("ETag"), first.header("ETag"));

    const auto next = write("data.bin.new", "replacement");
    // The rename puts a different file under the same name, 11 bytes instead of 100, without
    // writing to the old one.
    fs::rename(next, path);
    EXPECT_EQ(get(host.port(), "/resources/data.bin").body, "replacement");
    // Once the file is gone, a copy still held in memory must not be served.
    fs::remove(path);
    EXPECT_EQ(get(host.port(), "/resources/data.bin").status, 404);
}

}  // namespace
}  // namespace kestrova::test
