/*
 * Parses complete form bodies with parse_multipart and checks the names, types and contents of the
 * parts it returns, then tests on its own how safe_file_name reduces the names that clients send.
 * The bodies are put together by hand, mostly through part, and have to agree byte for byte with
 * the boundary in the content type. Broken input is expected to give a result that is not ok.
 */
#include "http/multipart.hpp"

#include <gtest/gtest.h>

namespace kestrova::http {
namespace {

const std::string content_type = "multipart/form-data; boundary=----WebKitFormBoundaryAbc123";

// The delimiter is the boundary with two more dashes in front, so the four dashes in content_type
// become six here. An empty type leaves out the Content-Type line altogether.
std::string part(const std::string& disposition, const std::string& type, const std::string& content) {
    std::string out = "------WebKitFormBoundaryAbc123\r\nContent-Disposition: " + disposition + "\r\n";
    if (!type.empty()) out += "Content-Type: " + type + "\r\n";
    return out + "\r\n" + content + "\r\n";
}

TEST(Multipart, ReadsFilesAndFieldsAsBrowsersSendThem) {
    static constexpr char raw[] = "\x00\x01\r\n--not-a-boundary\r\n\xFF";
    // The array starts with a NUL, so the length is given explicitly; subtracting one drops only
    // the terminator and leaves 23 bytes.
    const std::string binary(raw, sizeof raw - 1);
    const std::string body = "preamble\r\n" +
                             part(R"(form-data; name="file"; filename="рисунок 1.png")", "image/png", binary) +
                             part(R"(form-data; name="note")", "", "текст") +
                             part(R"(form-data; name="file"; filename="say %22hi%22.txt")", "text/plain", "") +
                             "------WebKitFormBoundaryAbc123--\r\n";
    auto parts = parse_multipart(content_type, body);
    ASSERT_TRUE(parts.ok()) << parts.reason();
    ASSERT_EQ(parts->size(), 3u);
    EXPECT_EQ((*parts)[0].filename, "рисунок 1.png");
    EXPECT_EQ((*parts)[0].content_type, "image/png");
    EXPECT_EQ((*parts)[0].content, binary);
    EXPECT_EQ((*parts)[1].name, "note");
    // A plain field has no file name at all, which is different from an empty one.
    EXPECT_FALSE((*parts)[1].filename.has_value());
    EXPECT_EQ((*parts)[1].content, "текст");
    // Browsers send a quote inside a file name as %22, and the parser turns it back.
    EXPECT_EQ((*parts)[2].filename, "say \"hi\".txt");
    EXPECT_EQ((*parts)[2].content, "");
}

TEST(Multipart, QuotedBoundaryAndCaseOfNames) {
    // Header name, disposition and parameter names are matched whatever their case, and parameter
    // values may come with or without quotes.
    const std::string body = "--xyz\r\ncontent-disposition: FORM-DATA; NAME=f; FILENAME=\"a.txt\"\r\n\r\nA\r\n--xyz--";
    auto parts = parse_multipart("Multipart/Form-Data; charset=utf-8; boundary=\"xyz\"", body);
    ASSERT_TRUE(parts.ok()) << parts.reason();
    ASSERT_EQ(parts->size(), 1u);
    EXPECT_EQ((*parts)[0].name, "f");
    EXPECT_EQ((*parts)[0].filename, "a.txt");
    EXPECT_EQ((*parts)[0].content, "A");
}

TEST(Multipart, RefusesBrokenBodies) {
    // The first four rows fail on the content type: not a form, then no boundary, an empty one,
    // and one of 71 characters where the standard allows 70. The others have a usable boundary but
    // a body without a delimiter, with an unfinished head or content, without a disposition, or
    // with junk after the boundary.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"text/plain", "--x\r\n"},
        {"multipart/form-data", "--x\r\n"},
        {"multipart/form-data; boundary=", "--\r\n"},
        {"multipart/form-data; boundary=" + std::string(71, 'b'), "--b"},
        {"multipart/form-data; boundary=x", "no delimiter at all"},
        {"multipart/form-data; boundary=x", "--x\r\nContent-Disposition: form-data; name=a\r\n"},
        {"multipart/form-data; boundary=x", "--x\r\nContent-Disposition: form-data; name=a\r\n\r\nunterminated"},
        {"multipart/form-data; boundary=x", "--x\r\nContent-Type: text/plain\r\n\r\nA\r\n--x--"},
        {"multipart/form-data; boundary=x", "--xjunk"},
    };
    for (const auto& [type, body] : bad) EXPECT_FALSE(parse_multipart(type, body).ok()) << type << " | " << body;
}

TEST(Multipart, FileNamesAreReducedToSafePlainNames) {
    // Only what follows the last slash or backslash is kept. If that is empty or one of the two
    // dot names, or holds a control character such as a line break or NUL, there is no name at
    // all. The limit is 255 bytes, not characters: each я takes two, so beside the four bytes of
    // .mp4 there is room for 125 of them, 254 bytes in all, and one more would make 256.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"photo.PNG", "photo.PNG"},
        {"Мой урок.lesson", "Мой урок.lesson"},
        {"../../etc/passwd", "passwd"},
        {"C:\\Users\\me\\a.txt", "a.txt"},
        {"/abs/path/b.md", "b.md"},
        {"..", std::nullopt},
        {".", std::nullopt},
        {"dir/", std::nullopt},
        {"", std::nullopt},
        {"line\nbreak.txt", std::nullopt},
        {std::string("nul\0.txt", 8), std::nullopt},
        {std::string(256, 'a'), std::string(255, 'a')},
        // Too long for the disk: the stem is cut between characters, the extension stays.
        {[] { std::string n; for (int i = 0; i < 200; ++i) n += "я"; return n + ".mp4"; }(),
         [] { std::string n; for (int i = 0; i < 125; ++i) n += "я"; return n + ".mp4"; }()},
        {".hidden", ".hidden"},
    };
    for (const auto& [sent, expected] : cases) EXPECT_EQ(safe_file_name(sent), expected) << sent;
}

}  // namespace
}  // namespace kestrova::http
