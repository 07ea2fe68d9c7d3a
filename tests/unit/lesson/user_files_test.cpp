// Files of lesson items: which paths count as inside the lesson folder, and received
// files moved in under free names. On a real temporary folder.
#include "lesson/user_files.hpp"

#include "models/whole_file.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace kestrova;

// Members are initialised in the order they are declared, and each path is built from the one
// before it, so temp, home and lesson must stay in this order.
struct Folders {
    test::TempDir temp;
    std::string home = temp.file("home");
    std::string lesson = home + "/kestrova/p/my_lesson";
    Folders() {
        // Creating the deepest folder also makes home and the lesson folder above it, which the
        // writes and links below need.
        fs::create_directories(lesson + "/sub");
        // A sibling whose path begins with the same text as the lesson folder. A comparison of
        // prefixes that forgot the separator would count its files as inside.
        fs::create_directories(lesson + "_evil");
        models::write_whole_file(lesson + "/a.png", "a");
        models::write_whole_file(home + "/.bashrc", "secret");
        // Three links cover the ways out and back: a file link leading outside, a file link
        // staying inside, and a folder link through which an outside file can be reached.
        fs::create_symlink(home + "/.bashrc", lesson + "/link_out.png");
        fs::create_symlink(lesson + "/a.png", lesson + "/link_in.png");
        fs::create_symlink(home, lesson + "/dir_out");
    }
};

TEST(UserFiles, OnlyPathsThatResolveInsideTheFolderCount) {
    Folders f;
    // A file need not exist to count as inside. Any ".." step is refused, even "/sub/../a.png",
    // which would end inside, while doubled slashes and "/./" are accepted. The folder itself,
    // relative paths and the empty text are not files inside it.
    const std::vector<std::pair<std::string, bool>> cases{
        {f.lesson + "/a.png", true},
        {f.lesson + "/not_yet_there.png", true},
        {f.lesson + "/sub/b.png", true},
        {f.lesson + "//a.png", true},
        {f.lesson + "/./a.png", true},
        {f.lesson + "/link_in.png", true},
        {f.lesson + "/../../../.bashrc", false},
        {f.lesson + "/sub/../a.png", false},
        {f.lesson + "/link_out.png", false},
        {f.lesson + "/dir_out/.bashrc", false},
        {f.lesson + "_evil/a.png", false},
        {f.lesson, false},
        {f.lesson + "/", false},
        {f.home + "/.bashrc", false},
        {"my_lesson/a.png", false},
        {"a.png", false},
        {"", false},
        {"/resources/a/index.html", false},
    };
    for (const auto& [url, inside] : cases) EXPECT_EQ(lesson::file_inside(f.lesson, url).has_value(), inside) << url;
}

TEST(UserFiles, TheFolderMayBeNamedThroughALink) {
    Folders f;
    fs::create_symlink(f.lesson, f.temp.file("lesson_link"));
    const std::string through_link = f.temp.file("lesson_link");
    // The link may stand on either side, in the folder's name or in the file's path, so comparing
    // the two texts as given would fail in both directions.
    EXPECT_TRUE(lesson::file_inside(through_link, f.lesson + "/a.png"));
    EXPECT_TRUE(lesson::file_inside(f.lesson, through_link + "/a.png"));
    EXPECT_FALSE(lesson::file_inside(through_link, f.home + "/.bashrc"));
}

TEST(UserFiles, ReceivedFilesTakeTheFirstFreeNameAndNeverReplaceOne) {
    Folders f;
    // The fixture already holds "a.png", so the last arrival gets number 2 although it is the
    // first of that name sent here.
    const std::vector<std::pair<std::string, std::string>> arrivals{
        {"фото.png", "фото.png"}, {"фото.png", "фото (2).png"}, {"фото.png", "фото (3).png"}, {"a.png", "a (2).png"}};
    int round = 0;
    for (const auto& [name, stored_as] : arrivals) {
        const std::string received = f.temp.file("upload-" + std::to_string(round));
        // The counter moves on here, after the upload's name has used it, so upload-0 holds
        // content 0 and each stored file can be told from the others.
        const std::string content = "содержимое " + std::to_string(round++);
        ASSERT_TRUE(models::write_whole_file(received, content));
        const auto stored = lesson::store_received_file(f.lesson, name, received);
        ASSERT_TRUE(stored) << stored.reason();
        EXPECT_EQ(*stored, stored_as);
        EXPECT_EQ(*models::read_whole_file(f.lesson + "/" + stored_as), content);
        // The upload is moved rather than copied, so nothing may remain under its received name.
        EXPECT_FALSE(fs::exists(received));
    }
    // Checked again after all arrivals, since a later one could have overwritten a file that was
    // right when its own round ended.
    EXPECT_EQ(*models::read_whole_file(f.lesson + "/фото.png"), "содержимое 0");
    EXPECT_EQ(*models::read_whole_file(f.lesson + "/a.png"), "a");
}

TEST(UserFiles, AReceivedFileThatCannotBeMovedIsReportedAndLeftAlone) {
    Folders f;
    const std::string received = f.temp.file("upload");
    ASSERT_TRUE(models::write_whole_file(received, "x"));
    // The target folder does not exist, so the move fails. The received file must survive, as it
    // is the sole copy of what was sent.
    const auto stored = lesson::store_received_file(f.temp.file("missing_folder"), "x.png", received);
    EXPECT_FALSE(stored);
    EXPECT_FALSE(stored.reason().empty());
    EXPECT_TRUE(fs::exists(received));
    // Here the source is absent instead. The lesson folder must not be left with an empty "y.png"
    // that was made to reserve the name.
    EXPECT_FALSE(lesson::store_received_file(f.lesson, "y.png", f.temp.file("never_written")));
    EXPECT_FALSE(fs::exists(f.lesson + "/y.png"));
}

}  // namespace
