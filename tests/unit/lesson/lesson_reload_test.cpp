/*
 * Runs the reload step that precedes a page build against real files in a temporary lesson folder.
 * Each test prepares the files on disk and sometimes the tree in memory, calls the build once or
 * twice, then compares the files left and the ids loaded. The central rule is that files are
 * cleaned up only against a lesson file that was actually read; without one, the folder stays as
 * it was.
 */
#include "lesson/lesson_reload.hpp"

#include "lesson/lesson_archive.hpp"
#include "lesson_fixture.hpp"
#include "log_capture.hpp"

#include <gtest/gtest.h>

namespace kestrova::lesson {
namespace {

namespace fs = std::filesystem;
using test::folder;
using test::item;

class ReloadUserFiles : public testing::Test {
protected:
    // Must stay declared before bookmarks_file, whose initialiser asks it for a path; members are
    // initialised in declaration order.
    test::LessonFolder lesson;
    models::BaseData lessons;
    models::BaseData bookmarks;
    std::string bookmarks_file = lesson.path("my_bookmarks.m");

    // Writes through a separate BaseData, so the tree in lessons learns of the change only when
    // build_page reads the file. A failed ASSERT here leaves this helper, not the calling test.
    void save_lesson(models::List nodes) {
        models::BaseData written;
        *written.data = std::move(nodes);
        ASSERT_TRUE(written.save(lesson.folders.lesson_file()));
    }
    void build_page() { reload_user_files(lessons, bookmarks, lesson.folders, bookmarks_file); }
};

TEST_F(ReloadUserFiles, ARemovedFolderLosesItsNoteAtTheNextBuild) {
    test::put_file(lesson.path("note1.t"), "<p>a</p>");
    test::put_file(lesson.path("pic.png"));
    save_lesson({folder("rootlesson", {folder("f", {item("note1", "text", lesson.path("note1.t"))}),
                                       item("pic", "image", lesson.path("pic.png"))})});
    // The first build shows that files named by items stay, even one held in a nested folder.
    build_page();
    EXPECT_EQ(test::files_below(lesson.folders.user_directory),
              (std::set<std::string>{"my_lesson.m", "note1.t", "pic.png"}));

    // Folder f is gone from the saved tree, but note1.t is still on disk; the second build has to
    // remove it.
    save_lesson({folder("rootlesson", {item("pic", "image", lesson.path("pic.png"))})});
    build_page();
    EXPECT_EQ(test::files_below(lesson.folders.user_directory), (std::set<std::string>{"my_lesson.m", "pic.png"}));
    EXPECT_EQ(test::ids_of(*lessons.data), (std::vector<std::string>{"rootlesson", "pic"}));
}

TEST_F(ReloadUserFiles, ALessonFileThatCannotBeReadDeletesNothing) {
    // The tree in memory still names a file; the damaged file on disk names others.
    *lessons.data = {folder("rootlesson", {item("old", "image", lesson.path("old.png"))})};
    test::put_file(lesson.folders.lesson_file(), "not a lesson file");
    // No item in memory names these three, so a clean-up against the old tree would delete them
    // all.
    for (const char* f : {"note1.t", "pic.png", "clip.mp4"}) test::put_file(lesson.path(f));
    const auto before = test::files_below(lesson.folders.user_directory);
    test::LogCapture log;

    build_page();

    EXPECT_EQ(test::files_below(lesson.folders.user_directory), before);
    // old.png was never created, so a clean-up would also have dropped its item; the id still
    // being there shows the tree was left alone too.
    EXPECT_EQ(test::ids_of(*lessons.data), (std::vector<std::string>{"rootlesson", "old"}));
    const auto lines = log.lines();
    // Stops the test here when nothing was logged, because back() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().starts_with("error ")) << lines.back();
    EXPECT_NE(lines.back().find(lesson.folders.lesson_file()), std::string::npos);
}

TEST_F(ReloadUserFiles, WithoutALessonFileNothingIsDeleted) {
    // As after a damaged lesson file was moved aside: the tree in memory names nothing.
    *lessons.data = {folder("rootlesson", {})};
    test::put_file(lesson.path("pic.png"));
    test::put_file(lesson.path("note1.t"));
    test::put_file(lesson.path("my_lesson.m.damaged-20260101-120000"));
    const auto before = test::files_below(lesson.folders.user_directory);

    build_page();

    EXPECT_EQ(test::files_below(lesson.folders.user_directory), before);
}

TEST_F(ReloadUserFiles, ALessonFromAnotherAccountKeepsItsFiles) {
    // Packed where the lesson folder was /home/olga/...; unpacked here.
    const fs::path elsewhere = lesson.temp.path() / "elsewhere" / "my_lesson";
    // The urls keep this prefix inside the packed lesson file, while the files themselves get
    // unpacked into this test's folder.
    const std::string foreign = "/home/olga/kestrova/Product/my_lesson";
    test::put_file(elsewhere / "pic.png", "picture");
    test::put_file(elsewhere / "n1.t", "<p>note</p>");
    {
        models::BaseData theirs;
        *theirs.data = {folder("rootlesson", {item("pic", "image", foreign + "/pic.png"),
                                              folder("f", {item("n1", "text", foreign + "/n1.t")})})};
        ASSERT_TRUE(theirs.save((elsewhere / "my_lesson.m").string()));
    }
    const std::string archive = (lesson.temp.path() / "theirs.lesson").string();
    ASSERT_TRUE(zip_directory(elsewhere.string(), archive));
    ASSERT_TRUE(extract_zip_to_directory(archive, lesson.folders.user_directory));

    build_page();

    // The urls have to be rebased before stray files are looked for: with the foreign prefix, no
    // item would name pic.png or n1.t here and both would count as stray.
    EXPECT_EQ(test::files_below(lesson.folders.user_directory),
              (std::set<std::string>{"my_lesson.m", "n1.t", "pic.png"}));
    EXPECT_EQ(test::ids_of(*lessons.data), (std::vector<std::string>{"rootlesson", "pic", "f", "n1"}));
    const auto& root_children = (*lessons.data)[0].mapping().get("children").list();
    // Checks the url itself, since matching ids and files alone would not show that the item now
    // points at the local copy.
    EXPECT_EQ(root_children[0].mapping().get("url").as_text(), lesson.path("pic.png"));
}

TEST_F(ReloadUserFiles, BookmarksAreReloadedToo) {
    models::BaseData written;
    *written.data = {item("b1", "resource", "/resources/x")};
    ASSERT_TRUE(written.save(bookmarks_file));

    build_page();

    EXPECT_EQ(test::ids_of(*bookmarks.data), (std::vector<std::string>{"b1"}));
    // The bookmarks file lies inside the lesson folder although no lesson item names it, so the
    // build must not take it for a stray.
    EXPECT_TRUE(fs::exists(bookmarks_file));
}

}  // namespace
}  // namespace kestrova::lesson
