/*
 * Checks which bytes count as a drawing, how a picture travels as a data address, and how
 * DrawingStore keeps drawings on disk. The store turns an owner, which is a kind and an id, into
 * one file: resources' drawings lie under the program directory and lesson items' under the lesson
 * folder. Writing demands a whole picture and refuses to cover a file that does not load; reading
 * moves such a file aside, after which writing works again. The last test ties the store's paths
 * to the names that drawings have in a lesson archive.
 */
#include "lesson/drawing_picture.hpp"
#include "lesson/drawing_store.hpp"

#include "lesson_fixture.hpp"
#include "png_picture.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace kestrova::lesson {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string file_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Every file below the folder, symbolic links too, by relative path.
std::set<std::string> everything_below(const fs::path& folder) {
    std::set<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (!entry.is_directory()) out.insert(entry.path().lexically_relative(folder).generic_string());
    return out;
}

TEST(DrawingPicture, OnlyAWholePngOfTheCanvasSizeIsADrawing) {
    const std::string good = test::png_picture();
    std::string flipped = good;
    flipped[flipped.size() / 2] ^= 0x10;  // inside the image data: its checksum no longer holds
    std::string trailing = good + "x";
    struct Case {
        const char* name;
        std::string bytes;
        bool whole;
    };
    // Each picture departs from a good one in one respect, so a refusal points to one rule. At 801
    // the header and the rows agree and only the size is wrong, while with 799 rows under the
    // usual header the data is short. The end chunk takes 12 bytes (length, type and checksum of 4
    // each), so cutting 12 removes exactly that chunk and cutting 5 leaves it broken.
    const std::vector<Case> cases = {
        {"as a canvas gives it", good, true},
        {"image data in many chunks", test::png_picture({.idat_pieces = 7}), true},
        {"an RGB header over RGBA rows", test::png_picture({.color_type = 2}), false},
        {"one pixel too tall", test::png_picture({.height = 801, .rows = 801}), false},
        {"too narrow", test::png_picture({.width = 640}), false},
        {"rows missing", test::png_picture({.rows = 799}), false},
        {"rows too many", test::png_picture({.rows = 801}), false},
        {"cut short", good.substr(0, good.size() - 5), false},
        {"no end chunk", good.substr(0, good.size() - 12), false},
        {"a byte changed", flipped, false},
        {"bytes after the end", trailing, false},
        {"empty", "", false},
        {"another format", "GIF89a" + std::string(100, '\0'), false},
        {"only the signature", good.substr(0, 8), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check_drawing_picture(c.bytes).ok(), c.whole) << check_drawing_picture(c.bytes).reason();
    }
}

TEST(DrawingPicture, DataAddressesCarryTheBytesBothWays) {
    std::string all_bytes;
    for (int i = 0; i < 256; ++i) all_bytes.push_back(static_cast<char>(i));
    // Base64 works in groups of three bytes, so lengths 0 to 7 cover every remainder, the empty
    // picture included.
    for (std::size_t length = 0; length <= 7; ++length) {
        // Takes the bytes just below 250, for length 3 those are 247, 248 and 249: values above
        // 127, which go wrong where a signed char is used as a number.
        const std::string bytes = all_bytes.substr(250 - length, length);
        const std::string address = data_address_of_picture(bytes);
        EXPECT_TRUE(address.starts_with("data:image/png;base64,"));
        auto back = picture_of_data_address(address);
        ASSERT_TRUE(back) << back.reason();
        EXPECT_EQ(*back, bytes);
    }
    // Three bytes fill four characters with no padding; two bytes leave one place, filled with
    // "=".
    EXPECT_EQ(data_address_of_picture("Man"), "data:image/png;base64,TWFu");
    EXPECT_EQ(data_address_of_picture("Ma"), "data:image/png;base64,TWE=");
    EXPECT_EQ(*picture_of_data_address(data_address_of_picture(all_bytes)), all_bytes);
    // In turn: another picture type, a character outside the alphabet, no prefix at all, and a
    // single character, whose six bits are less than one byte.
    for (const char* refused : {"data:image/gif;base64,R0lG", "data:image/png;base64,TW<u", "TWFu",
                                "data:image/png;base64,T"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(picture_of_data_address(refused));
    }
}

// The store is built from the lesson's folders, so lesson has to stay declared before it.
struct DrawingStoreTest : ::testing::Test {
    test::LessonFolder lesson;
    DrawingStore store{lesson.folders};
    const std::string picture = test::png_picture();
    const fs::path resources_folder = fs::path(lesson.folders.program_directory) / "drawings";
    const fs::path items_folder = fs::path(lesson.folders.user_directory) / "drawings";
};

TEST_F(DrawingStoreTest, NoIdLeadsOutOfTheDrawingsFolderAndNoTwoIdsShareAFile) {
    // Ids come from lesson files and requests, so they may hold anything. The explicit length
    // keeps the part after the zero byte, and the id of the greatest length must still be
    // accepted.
    const std::vector<std::string> hostile = {
        "../../../../etc/passwd", "/etc/passwd", "a/b", "..", ".", "C:\\Windows\\x", std::string("a\0b", 3),
        "a\nb", "имя ресурса", "%2e%2e%2f", "my_lesson.m", "board", std::string(longest_drawing_id, 'z'),
        "A", "a",
    };
    // The name is the hex of the id's bytes, so "a/b" becomes 612f62.png with no separator left in
    // it, and "A" and "a" become 41 and 61, distinct even on a disk that ignores case.
    const std::regex hex_name("[0-9a-f]+\\.png");
    // Holds whole paths of both kinds, so it also shows that a resource and an item with the same
    // id do not share a file.
    std::set<fs::path> files;
    for (const auto& [kind, folder] : {std::pair{DrawingOwner::Kind::resource, resources_folder},
                                       std::pair{DrawingOwner::Kind::lesson_item, items_folder}}) {
        for (const std::string& id : hostile) {
            SCOPED_TRACE(id);
            const DrawingOwner owner{kind, id};
            const std::optional<fs::path> file = store.file_of(owner);
            ASSERT_TRUE(file);
            EXPECT_EQ(file->parent_path(), folder);
            EXPECT_TRUE(std::regex_match(file->filename().string(), hex_name)) << *file;
            EXPECT_TRUE(files.insert(*file).second) << "a file of its own";
            ASSERT_TRUE(store.write(owner, picture).ok());
            const DrawingRead read = store.read(owner);
            EXPECT_EQ(read.found, DrawingRead::Found::picture);
            EXPECT_EQ(read.picture, picture);
        }
    }
    // The blank board has no id from outside, and a resource that happens to be called "board"
    // must not get at its drawing.
    EXPECT_NE(store.file_of(DrawingOwner::blank_board()), store.file_of(DrawingOwner::resource("board")));
    // Nothing was written anywhere but in the two drawings folders.
    for (const std::string& name : everything_below(lesson.temp.path())) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(name.starts_with("Product/drawings/") || name.starts_with("Product/my_lesson/drawings/"));
    }
    // One file for each id also means that the writes left no temporary files behind.
    EXPECT_EQ(everything_below(resources_folder).size(), hostile.size());
    EXPECT_EQ(everything_below(items_folder).size(), hostile.size());
}

TEST_F(DrawingStoreTest, AnEmptyOrOverlongIdHasNoDrawing) {
    // The last id is one character over the limit; the id of exactly the limit is accepted in the
    // test above.
    for (const DrawingOwner& owner : {DrawingOwner::resource(""), DrawingOwner::lesson_item(""),
                                      DrawingOwner::resource(std::string(longest_drawing_id + 1, 'a'))}) {
        EXPECT_FALSE(store.file_of(owner));
        EXPECT_FALSE(store.write(owner, picture).ok());
        EXPECT_EQ(store.read(owner).found, DrawingRead::Found::none);
    }
    EXPECT_FALSE(DrawingStore({"", ""}).file_of(DrawingOwner::blank_board())) << "no folder, no file";
    // Refused writes must not even make the folder.
    EXPECT_FALSE(fs::exists(resources_folder));
}

TEST_F(DrawingStoreTest, AFileThatDoesNotLoadIsSetAsideNeverWrittenOver) {
    const DrawingOwner owner = DrawingOwner::resource("r101");
    const fs::path file = *store.file_of(owner);
    // Half a picture, as an interrupted copy would leave it.
    const std::string damaged = picture.substr(0, picture.size() / 2);
    test::put_file(file, damaged);

    // Writing must not destroy what may be the only remains of a drawing; only a read moves them
    // out of the way.
    EXPECT_FALSE(store.write(owner, picture).ok()) << "not over a file that does not load";
    EXPECT_EQ(file_text(file), damaged);

    const DrawingRead read = store.read(owner);
    EXPECT_EQ(read.found, DrawingRead::Found::set_aside);
    EXPECT_FALSE(read.reason.empty());
    EXPECT_TRUE(read.set_aside_as.starts_with(file.filename().string() + ".damaged-")) << read.set_aside_as;
    EXPECT_EQ(file_text(file.parent_path() / read.set_aside_as), damaged);
    EXPECT_FALSE(fs::exists(file));
    // The first read has moved the damaged file, so the second finds nothing and the name is free
    // for a new drawing.
    EXPECT_EQ(store.read(owner).found, DrawingRead::Found::none);

    ASSERT_TRUE(store.write(owner, picture).ok());
    EXPECT_EQ(store.read(owner).picture, picture);
    EXPECT_EQ(file_text(file.parent_path() / read.set_aside_as), damaged) << "the copy set aside stays";
}

TEST_F(DrawingStoreTest, ANonPictureIsNeverKept) {
    const DrawingOwner owner = DrawingOwner::lesson_item("les0000001");
    // The second one is a sound PNG but not of the canvas size, and that is refused just like
    // plain text.
    for (const std::string& bytes : {std::string("not a picture"), test::png_picture({.width = 1024})}) {
        EXPECT_FALSE(store.write(owner, bytes).ok());
        EXPECT_FALSE(fs::exists(*store.file_of(owner)));
    }
}

TEST_F(DrawingStoreTest, AFolderThatCannotBeMadeFailsTheWriteAndClaimsNothing) {
    // A file where the folder should be stops root as well as anyone.
    test::put_file(resources_folder, "в дороге");
    const DrawingOwner owner = DrawingOwner::resource("r101");
    const models::Status written = store.write(owner, picture);
    EXPECT_FALSE(written.ok());
    // The reason names the folder, so whoever reads the log knows which path to look at.
    EXPECT_NE(written.reason().find(resources_folder.string()), std::string::npos) << written.reason();
    // A folder that is no folder reads as having no drawing and not as a damaged one.
    EXPECT_EQ(store.read(owner).found, DrawingRead::Found::none);
    EXPECT_EQ(file_text(resources_folder), "в дороге");
    EXPECT_EQ(store.write(DrawingOwner::blank_board(), picture).ok(), false);
}

TEST_F(DrawingStoreTest, ADeletedDrawingWaitsAsideUntilPutBackAndRemovingNoneIsNoFailure) {
    const DrawingOwner owner = DrawingOwner::blank_board();
    // Removing a drawing that is not there has reached its goal and succeeds, whereas keeping it
    // aside gives nothing, since there would be nothing to put back.
    EXPECT_TRUE(store.remove(owner).ok());
    EXPECT_FALSE(store.keep_aside(owner));
    ASSERT_TRUE(store.write(owner, picture).ok());

    const std::optional<KeptFile> kept = store.keep_aside(owner);
    ASSERT_TRUE(kept);
    EXPECT_EQ(store.read(owner).found, DrawingRead::Found::none);
    // The kept file lies in the same folder as the lesson files set aside by a deletion, so one
    // clean-up covers both.
    EXPECT_EQ(kept->kept.parent_path(), kept_aside_folder(lesson.folders.user_directory));
    ASSERT_TRUE(put_back(*kept));
    EXPECT_EQ(store.read(owner).picture, picture);

    ASSERT_TRUE(store.remove(owner).ok());
    EXPECT_EQ(store.read(owner).found, DrawingRead::Found::none);
}

TEST(ItemDrawingName, IsTheArchivesNameOfTheItemsFile) {
    // Two hex digits for each byte: "l" is 6c, "e" is 65, "s" is 73 and "0" is 30. In "../x" the
    // dots and the slash become 2e2e2f, so the id cannot lead out of the folder.
    EXPECT_EQ(item_drawing_name("les0000001"), "drawings/6c657330303030303031.png");
    EXPECT_EQ(item_drawing_name("../x"), "drawings/2e2e2f78.png");
    EXPECT_FALSE(item_drawing_name(""));
    test::LessonFolder lesson;
    // The archive's name must be the store's path relative to the lesson folder; if the two
    // drifted apart, a loaded lesson's drawings would lie where the store does not look.
    EXPECT_EQ(*DrawingStore(lesson.folders).file_of(DrawingOwner::lesson_item("les0000001")),
              fs::path(lesson.folders.user_directory) / *item_drawing_name("les0000001"));
}

}  // namespace
}  // namespace kestrova::lesson
