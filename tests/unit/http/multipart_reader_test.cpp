// The form reader fed piece by piece, as a body arrives from the socket.
#include "http/multipart_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrova::http {
namespace {

// One part as the callbacks reported it. ended tells a part whose end was seen from one that was
// cut off.
struct ReadPart {
    FormPartHead head;
    std::string content;
    bool ended = false;
};

// ok and complete are separate answers: a body that stops early breaks no rule, so it can be ok
// without being complete.
struct Reading {
    std::vector<ReadPart> parts;
    bool ok = false;
    bool complete = false;
    // The longest content handed over in one call, which shows whether the reader passes contents
    // on or collects them first.
    std::size_t largest_piece = 0;
};

// Records what the reader reports while the body is fed in slices. The content and end callbacks
// write to parts.back(), so they rely on the head callback having come first for each part.
Reading read_in_pieces(std::string_view boundary, std::string_view body, std::size_t piece) {
    Reading r;
    MultipartReader reader(boundary, {
        [&r](const FormPartHead& head) {
            r.parts.push_back({head, {}, false});
            return true;
        },
        [&r](std::string_view content) {
            r.parts.back().content.append(content);
            r.largest_piece = std::max(r.largest_piece, content.size());
            return true;
        },
        [&r] {
            r.parts.back().ended = true;
            return true;
        },
    });
    r.ok = true;
    // substr shortens the last slice: ten bytes in pieces of four arrive as 4, 4 and 2. Feeding
    // stops at the first refusal.
    for (std::size_t at = 0; at < body.size() && r.ok; at += piece) r.ok = reader.feed(body.substr(at, piece));
    r.complete = reader.complete();
    return r;
}

// The line end after the content belongs to the delimiter that follows, so it must not show up in
// the part's content.
std::string part(const std::string& disposition, const std::string& content) {
    return "--bnd\r\nContent-Disposition: " + disposition + "\r\nContent-Type: application/octet-stream\r\n\r\n" +
           content + "\r\n";
}

TEST(MultipartReader, EveryPieceSizeReadsTheSameParts) {
    // Contents that look like the delimiter's beginning must pass through whole.
    const std::string tricky = std::string("\r\n--bn\r\n-\r\n--bndx") + '\0' + "\r\r\n--b";
    const std::string body = "preamble\r\n" + part(R"(form-data; name="a"; filename="one.png")", tricky) +
                             part(R"(form-data; name="b")", "") +
                             part(R"(form-data; name="c"; filename="two.bin")", std::string(5000, 'x')) +
                             "--bnd--\r\nepilogue";
    // Single bytes split the delimiter at every position, while 100000 is more than the whole body
    // and delivers it in one call.
    for (std::size_t piece : {1u, 2u, 3u, 5u, 7u, 8u, 13u, 64u, 1000u, 100000u}) {
        SCOPED_TRACE(piece);
        const Reading r = read_in_pieces("bnd", body, piece);
        ASSERT_TRUE(r.ok);
        EXPECT_TRUE(r.complete);
        ASSERT_EQ(r.parts.size(), 3u);
        EXPECT_EQ(r.parts[0].head.filename, "one.png");
        EXPECT_EQ(r.parts[0].head.content_type, "application/octet-stream");
        // One stretch of this content is the full delimiter followed by an x. It counts as
        // content, because a delimiter has to go on with a line end or with closing dashes.
        EXPECT_EQ(r.parts[0].content, tricky);
        EXPECT_EQ(r.parts[1].head.name, "b");
        EXPECT_FALSE(r.parts[1].head.filename);
        EXPECT_EQ(r.parts[1].content, "");
        EXPECT_EQ(r.parts[2].content, std::string(5000, 'x'));
        for (const ReadPart& p : r.parts) EXPECT_TRUE(p.ended);
        // tricky is 24 bytes long, so with pieces of one byte no call may hand over more than 32
        // bytes; collecting the 5000 bytes of the last part would fail here.
        EXPECT_LE(r.largest_piece, std::max<std::size_t>(piece, tricky.size()) + 8) << "contents go on as they come";
    }
}

TEST(MultipartReader, AnUnfinishedBodyIsNotComplete) {
    const std::string body = part(R"(form-data; name="a"; filename="x.png")", "half of it");
    // No delimiter follows the content, so the reader cannot know that the part is over: it
    // reports the head but not the end.
    const Reading r = read_in_pieces("bnd", body, 4);
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.complete);
    ASSERT_EQ(r.parts.size(), 1u);
    EXPECT_FALSE(r.parts[0].ended);
}

TEST(MultipartReader, RefusesMalformedBodiesAndEndlessHeads) {
    // In order: junk after the boundary, a part without a disposition, a disposition other than
    // form-data, and two heads whose X-Long value alone fills the limit.
    const std::vector<std::string> bad{
        "--bndjunk",
        "--bnd\r\nContent-Type: text/plain\r\n\r\nA\r\n--bnd--",
        "--bnd\r\nContent-Disposition: attachment\r\n\r\nA\r\n--bnd--",
        "--bnd\r\nContent-Disposition: form-data; name=a\r\nX-Long: " + std::string(MultipartReader::head_limit, 'h'),
        // Too long also when its end came in the same piece.
        "--bnd\r\nContent-Disposition: form-data; name=a\r\nX-Long: " + std::string(MultipartReader::head_limit, 'h') +
            "\r\n\r\nA\r\n--bnd--",
    };
    for (const std::string& body : bad) {
        for (std::size_t piece : {1u, 9u, 100000u}) {
            const Reading r = read_in_pieces("bnd", body, piece);
            EXPECT_FALSE(r.ok) << body.substr(0, 60) << " in pieces of " << piece;
        }
    }
}

TEST(MultipartReader, ASinkThatStopsEndsTheReading) {
    int pieces = 0;
    MultipartReader reader("bnd", {
        [](const FormPartHead&) { return true; },
        [&pieces](std::string_view) { return ++pieces < 2; },
        [] { return true; },
    });
    EXPECT_TRUE(reader.feed("--bnd\r\nContent-Disposition: form-data; name=a; filename=a\r\n\r\n" + std::string(100, 'a')));
    EXPECT_FALSE(reader.feed(std::string(100, 'b')));
    // A stopped reader stays stopped: even a correct closing delimiter is refused, and the count
    // below shows that the sink is not called again.
    EXPECT_FALSE(reader.feed("\r\n--bnd--"));
    EXPECT_FALSE(reader.failure().empty());
    EXPECT_EQ(pieces, 2);
}

}  // namespace
}  // namespace kestrova::http
