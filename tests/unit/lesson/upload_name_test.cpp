// The names uploaded files are stored and shown under.
#include "lesson/upload_name.hpp"

#include "models/utf8.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace kestrova;
using namespace std::string_literals;

// The path part goes first, with slash and backslash both counting as separators, so "dir/" and
// "x/.." leave nothing usable and are refused. Control characters are dropped before the leading
// dot is looked at: "\x01.png" becomes ".png" and is refused just like ".hidden.png".
TEST(UploadName, SentNamesBecomePlainNamesOrAreRefused) {
    // Two rows depend on how literals are read. "\x7f" ends its own literal because a following
    // "c" would be taken as another hex digit, and the s suffix keeps the bytes after the embedded
    // null.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"a.webm", "a.webm"},
        {"фото.png", "фото.png"},
        {"../../x.png", "x.png"},
        {"/etc/cron.d/x.png", "x.png"},
        {"C:\\Users\\Учитель\\урок.mp4", "урок.mp4"},
        {"a\\..\\b.txt", "b.txt"},
        {"с пробелом и (скобками).mp3", "с пробелом и (скобками).mp3"},
        {"ab\x01\x1f\x7f"
         "c.png",
         "abc.png"},
        {"a\0b.png"s, "ab.png"},
        {"a\u0085b.png", "ab.png"},
        {"", std::nullopt},
        {".", std::nullopt},
        {"..", std::nullopt},
        {"x/..", std::nullopt},
        {"dir/", std::nullopt},
        {".hidden.png", std::nullopt},
        {"\x01.png", std::nullopt},
        {"\x01\x02", std::nullopt},
        {"bad\xff.png", std::nullopt},
    };
    for (const auto& [sent, expected] : cases) EXPECT_EQ(lesson::plain_upload_name(sent), expected) << sent;
}

TEST(UploadName, LongNamesAreCutToTheLimitKeepingTheExtensionAndWholeLetters) {
    // Both stems are 300 bytes long, one of single-byte letters and one of 150 two-byte letters,
    // so a cut at a fixed byte can fall inside a letter only in the second.
    const std::vector<std::string> stems{std::string(300, 'a'), [] {
                                             std::string s;
                                             for (int i = 0; i < 150; ++i) s += "ж";
                                             return s;
                                         }()};
    for (const std::string& stem : stems) {
        const auto name = lesson::plain_upload_name(stem + ".png");
        ASSERT_TRUE(name);
        EXPECT_LE(name->size(), lesson::max_file_name_bytes);
        // One byte of slack is allowed for whole letters: in a limit of 255, ".png" leaves 251
        // bytes, which hold 125 two-byte letters, or 250 bytes.
        EXPECT_GE(name->size(), lesson::max_file_name_bytes - 1);
        EXPECT_TRUE(name->ends_with(".png")) << *name;
        EXPECT_TRUE(models::is_valid_utf8(*name));
        EXPECT_TRUE(stem.starts_with(name->substr(0, name->size() - 4)));
    }
    const std::string at_limit = std::string(251, 'b') + ".png";
    EXPECT_EQ(lesson::plain_upload_name(at_limit), at_limit);
}

TEST(UploadName, NumberedNamesKeepTheExtensionAndTheLimit) {
    // Number 1 means the plain name. From 2 on the number goes before the last dot, so "a.b.mp3"
    // becomes "a.b (2).mp3", and a name with no dot takes it at the end.
    const std::vector<std::tuple<std::string, unsigned, std::string>> cases{
        {"фото.png", 1, "фото.png"}, {"фото.png", 2, "фото (2).png"}, {"фото.png", 13, "фото (13).png"},
        {"README", 3, "README (3)"}, {"a.b.mp3", 2, "a.b (2).mp3"},
    };
    for (const auto& [name, number, expected] : cases) EXPECT_EQ(lesson::numbered_name(name, number), expected);

    // This name is already 255 bytes, so the five bytes of " (12)" have to be won by dropping five
    // letters of the stem: 246 + 5 + 4 is 255 again.
    const std::string longest = std::string(251, 'c') + ".png";
    const std::string numbered = lesson::numbered_name(longest, 12);
    EXPECT_EQ(numbered.size(), lesson::max_file_name_bytes);
    EXPECT_TRUE(numbered.ends_with("c (12).png")) << numbered;
}

}  // namespace
