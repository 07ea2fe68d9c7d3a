/*
 * Checks how lesson items and media paths are matched, in two tables of cases. One asks whether
 * the lesson tree names a relative path as a picture, video or audio file; the other turns an
 * absolute path into an address under /_media/ or refuses it. Both measure against one made-up
 * user directory where the tests create no file.
 */
#include "lesson/lesson_media.hpp"

#include "lesson_fixture.hpp"

#include <gtest/gtest.h>

namespace kestrova::lesson {
namespace {

using test::folder;
using test::item;

const std::string user_directory = "/home/anna/kestrova/Product/my_lesson";

// Item o has the same folder name and an image type but lies under another home directory, so
// comparing only the end of a path would wrongly accept other.png.
models::List lesson() {
    return {folder("rootlesson",
                   {item("p", "image", user_directory + "/pic.png"),
                    folder("f", {item("v", "video", user_directory + "/clips/clip.mp4"),
                                 item("a", "audio", user_directory + "/song.mp3")}),
                    item("n", "text", user_directory + "/n1.t"), item("r", "resource", "/resources/page.html"),
                    item("o", "image", "/home/olga/kestrova/Product/my_lesson/other.png")})};
}

struct NamedCase {
    const char* relative;
    bool named;
};

class LessonNamesMediaFile : public testing::TestWithParam<NamedCase> {};

TEST_P(LessonNamesMediaFile, OnlyFilesOfPictureVideoAndAudioItems) {
    EXPECT_EQ(lesson_names_media_file(lesson(), user_directory, GetParam().relative), GetParam().named)
        << GetParam().relative;
}

INSTANTIATE_TEST_SUITE_P(Cases, LessonNamesMediaFile,
                         testing::Values(NamedCase{"pic.png", true}, NamedCase{"clips/clip.mp4", true},
                                         NamedCase{"song.mp3", true}, NamedCase{"n1.t", false},
                                         NamedCase{"my_lesson.m", false}, NamedCase{"clip.mp4", false},
                                         NamedCase{"other.png", false}, NamedCase{"page.html", false},
                                         NamedCase{"", false}));

struct AddressCase {
    std::string url;
    std::optional<std::string> address;
};

class MediaAddress : public testing::TestWithParam<AddressCase> {};

TEST_P(MediaAddress, NamesTheFileBelowTheRoute) {
    EXPECT_EQ(media_address(GetParam().url, user_directory), GetParam().address) << GetParam().url;
}

// Escaping works on UTF-8 bytes, so ф becomes %D1%84, while the slash between folders stays. The
// "x/pic.png" case yields .../my_lessonx/pic.png, a sibling folder that merely shares the prefix.
INSTANTIATE_TEST_SUITE_P(
    Cases, MediaAddress,
    testing::Values(AddressCase{user_directory + "/pic.png", "/_media/pic.png"},
                    AddressCase{user_directory + "/clips/clip.mp4", "/_media/clips/clip.mp4"},
                    AddressCase{user_directory + "/фото 1#?.png", "/_media/%D1%84%D0%BE%D1%82%D0%BE%201%23%3F.png"},
                    AddressCase{user_directory + "/../secret.png", std::nullopt},
                    AddressCase{user_directory + "//pic.png", std::nullopt},
                    AddressCase{user_directory + "/a\\b.png", std::nullopt},
                    AddressCase{user_directory + "x/pic.png", std::nullopt},
                    AddressCase{user_directory + "/", std::nullopt}, AddressCase{user_directory, std::nullopt},
                    AddressCase{"/etc/passwd", std::nullopt}));

}  // namespace
}  // namespace kestrova::lesson
