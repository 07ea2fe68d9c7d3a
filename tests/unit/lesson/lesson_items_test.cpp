// Item ids, the kinds of lesson items and their records, and the media type table.
#include "lesson/item_ids.hpp"
#include "lesson/lesson_item_kinds.hpp"
#include "lesson/media_types.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace kestrova;
using lesson::MediaKind;

// Collects the characters seen at each position over many ids and compares sets for equality. That
// checks both ways at once: a character from outside a position's alphabet fails, and so does one
// of the alphabet that never turned up.
TEST(ItemIds, EveryPositionDrawsFromItsOwnAlphabetAndCoversIt) {
    // The index here is the position in the id. The ten positions are one pattern twice over:
    // consonant, vowel, digit, consonant, vowel.
    const std::array<std::string_view, 10> alphabets{
        lesson::id_consonants, lesson::id_vowels, lesson::id_digits, lesson::id_consonants, lesson::id_vowels,
        lesson::id_consonants, lesson::id_vowels, lesson::id_digits, lesson::id_consonants, lesson::id_vowels};
    std::array<std::set<char>, 10> seen;
    std::mt19937 random(7);
    // If letters are drawn evenly, each of 20 consonants comes up about 150 times per position in
    // 3000 ids, so one that is missing was hardly missed by chance. The fixed seed keeps the
    // outcome the same from run to run.
    for (int i = 0; i < 3000; ++i) {
        const std::string id = lesson::new_item_id(random);
        // Has to stop the test: an id of 11 characters would make the next loop write past the ten
        // sets.
        ASSERT_EQ(id.size(), 10u) << id;
        for (std::size_t at = 0; at < id.size(); ++at) seen[at].insert(id[at]);
    }
    for (std::size_t at = 0; at < alphabets.size(); ++at)
        EXPECT_EQ(seen[at], std::set<char>(alphabets[at].begin(), alphabets[at].end())) << "position " << at;
    // The comparison above takes its alphabets from the constants themselves and would pass for
    // other letters too, so the size and the absence of q are pinned separately.
    EXPECT_EQ(lesson::id_consonants.size(), 20u);
    EXPECT_EQ(lesson::id_consonants.find('q'), std::string_view::npos);
}

// Two generators with the same seed must give the same ids, which fails as soon as an id depends
// on anything besides the generator passed in.
TEST(ItemIds, TheGivenGeneratorDecidesTheSequence) {
    std::mt19937 first(42);
    std::mt19937 second(42);
    std::set<std::string> distinct;
    for (int i = 0; i < 100; ++i) {
        const std::string id = lesson::new_item_id(first);
        EXPECT_EQ(id, lesson::new_item_id(second));
        distinct.insert(id);
    }
    // The set drops repeats, so 100 entries mean no id came twice. Without this a function
    // returning one constant id would pass.
    EXPECT_EQ(distinct.size(), 100u);
}

// Only what follows the last dot counts, in lower case and with a name before it: "a.mp3.txt" is
// text, while "A.JPG", ".png" and "a.png." have no kind.
TEST(MediaTypes, ExtensionsSelectTheirKindExactly) {
    const std::vector<std::pair<std::string, std::optional<MediaKind>>> cases{
        {"a.png", MediaKind::image},
        {"a.jpg", MediaKind::image},
        {"a.gif", MediaKind::image},
        {"a.svg", MediaKind::image},
        {"a.jpeg", MediaKind::image},
        {"a.mp4", MediaKind::video},
        {"a.m4v", MediaKind::video},
        {"a.webm", MediaKind::video},
        {"a.mp3", MediaKind::audio},
        {"a.aac", MediaKind::audio},
        {"a.wav", MediaKind::audio},
        {"a.ogg", MediaKind::audio},
        {"a.txt", MediaKind::text},
        {"a.md", MediaKind::text},
        {"a.html", MediaKind::text},
        {"a.htm", MediaKind::text},
        {"фото.тест.png", MediaKind::image},
        {"a.mp3.txt", MediaKind::text},
        {"A.JPG", std::nullopt},
        {"a.Png", std::nullopt},
        {"a.pdf", std::nullopt},
        {"png", std::nullopt},
        {".png", std::nullopt},
        {"a.", std::nullopt},
        {"a.png.", std::nullopt},
        {"", std::nullopt},
        {"a.pngx", std::nullopt},
    };
    for (const auto& [name, kind] : cases) EXPECT_EQ(lesson::media_kind_of(name), kind) << name;
}

TEST(MediaTypes, CompressedMediaAreTheCompressedFormatsOnly) {
    for (const char* name : {"a.png", "a.jpg", "a.jpeg", "a.gif", "a.mp4", "a.m4v", "a.webm", "a.mp3", "a.aac", "a.ogg"})
        EXPECT_TRUE(lesson::is_compressed_media(name)) << name;
    // An svg is an image and a wav is audio, yet neither counts as compressed. In "notes/a.mp4.t"
    // the last extension decides, not the .mp4 before it.
    for (const char* name : {"a.svg", "a.wav", "a.txt", "a.html", "my_lesson.m", "n1.t", "a.pdf", "mp4", "notes/a.mp4.t"})
        EXPECT_FALSE(lesson::is_compressed_media(name)) << name;
}

TEST(MediaTypes, TheRowsStandInTheirOrder) {
    std::vector<MediaKind> kinds;
    for (const lesson::MediaType& row : lesson::media_types()) kinds.push_back(row.kind);
    // Vectors compare by length and order, so a row added, lost or swapped fails.
    EXPECT_EQ(kinds, (std::vector<MediaKind>{MediaKind::image, MediaKind::video, MediaKind::audio, MediaKind::text}));
}

// Keeps the order in which the mapping yields its keys, so comparing the result checks their order
// as well as their presence.
std::vector<std::string> keys_of(const models::Value& item) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : item.mapping()) keys.push_back(key.str());
    return keys;
}

TEST(LessonItems, EachKindHasItsRecord) {
    struct Expected {
        models::Value item;
        const char* type;
        const char* icon;
        models::Value label;
        models::Value url;
        models::Value parent;
    };
    // A nullptr stands for a null value, not for a missing key: the key list below still expects
    // "url" and "parent". An uploaded text and a note share type and icon and differ in their
    // label.
    const std::vector<Expected> cases{
        {lesson::folder_item("f"), "folder", "folder", "Новая папка", nullptr, nullptr},
        {lesson::resource_item("r", "Сила", "/resources/a/index.html", "t1"), "resource", "web_asset", "Сила",
         "/resources/a/index.html", "t1"},
        {lesson::media_item("i", "фото.png", "/u/фото.png", MediaKind::image), "image", "landscape", "фото.png",
         "/u/фото.png", nullptr},
        {lesson::media_item("v", "v.mp4", "/u/v.mp4", MediaKind::video), "video", "smart_display", "v.mp4", "/u/v.mp4",
         nullptr},
        {lesson::media_item("a", "a.ogg", "/u/a.ogg", MediaKind::audio), "audio", "music_note", "a.ogg", "/u/a.ogg",
         nullptr},
        {lesson::media_item("t", "t.md", "/u/t.md", MediaKind::text), "text", "notes", "t.md", "/u/t.md", nullptr},
        {lesson::note_item("n", "/u/n.t"), "text", "notes", "Текстовая заметка", "/u/n.t", nullptr},
    };
    const std::vector<std::string> leaf_keys{"id", "label", "url", "type", "parent", "icon"};
    for (const Expected& c : cases) {
        const models::Mapping& item = c.item.mapping();
        SCOPED_TRACE(std::string(item.get("id").as_text()));
        EXPECT_EQ(item.get("type"), models::Value(c.type));
        EXPECT_EQ(item.get("icon"), models::Value(c.icon));
        EXPECT_EQ(item.get("label"), c.label);
        EXPECT_EQ(item.get("url"), c.url);
        EXPECT_EQ(item.get("parent"), c.parent);
        std::vector<std::string> keys = leaf_keys;
        // The view makes this a comparison of characters; two const char pointers would be
        // compared by address.
        if (std::string_view(c.type) == "folder") keys.push_back("children");
        EXPECT_EQ(keys_of(c.item), keys);
    }
    // A new folder starts with an empty list, not with null.
    EXPECT_EQ(lesson::folder_item("f").mapping().get("children"), models::Value(models::List{}));
}

}  // namespace
