/*
 * Fills a temporary lesson folder with files, builds a tree whose items name some of them, runs
 * delete_stray_files and compares what is left on both sides. The call works in two directions: it
 * deletes files that no item names and drops items whose file is missing, changing the tree it is
 * given. Further tests cover what holds it back: a damaged lesson file set aside in the folder, a
 * folder still being filled, and a file that cannot be deleted. Its result is false only in that
 * last test; leaving everything alone still counts as success.
 */
#include "lesson/stray_files.hpp"

#include "lesson/lesson_folder_use.hpp"
#include "models/tree_document.hpp"
#include "lesson_fixture.hpp"
#include "log_capture.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kestrova::lesson {
namespace {

namespace fs = std::filesystem;
using test::folder;
using test::item;

// A tree is made from the folder's path, so its items can name the files in it.
struct CleanUpCase {
    // Becomes part of the test's name, where GoogleTest takes only letters, digits and
    // underscores, and no name twice.
    const char* name;
    std::vector<std::string> files;
    std::function<models::List(const test::LessonFolder&)> tree;
    // Paths relative to the lesson folder, like those in files. As a set it ignores the order in
    // which the folder is listed.
    std::set<std::string> files_left;
    // In tree order, a folder before its items, so a change of order among the items left fails
    // too.
    std::vector<std::string> ids_left;
};

class DeleteStrayFiles : public testing::TestWithParam<CleanUpCase> {};

// The files are made before the call because their presence decides which items stay. Disk and
// tree are both checked: in "TwoMissingFilesInARow" c.png must survive and the items a and b must
// go.
TEST_P(DeleteStrayFiles, DropsItemsWithoutFilesAndFilesWithoutItems) {
    test::LessonFolder lesson;
    for (const auto& f : GetParam().files) test::put_file(lesson.path(f));
    models::List tree = GetParam().tree(lesson);

    EXPECT_TRUE(delete_stray_files(tree, lesson.folders.user_directory));

    EXPECT_EQ(test::files_below(lesson.folders.user_directory), GetParam().files_left);
    EXPECT_EQ(test::ids_of(tree), GetParam().ids_left);
}

// Wraps the items in the one top-level folder, which is why the expected ids start with
// "rootlesson" even when nothing else is left.
models::List root(models::List children) { return {folder("rootlesson", std::move(children))}; }

INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteStrayFiles,
    testing::Values(
        CleanUpCase{"TwoMissingFilesInARow",
                    {"c.png"},
                    [](const test::LessonFolder& l) {
                        // Two neighbours to drop: a walk that steps on after erasing a would pass
                        // over b, which has moved into its place.
                        return root({item("a", "image", l.path("a.png")), item("b", "video", l.path("b.mp4")),
                                     item("c", "image", l.path("c.png"))});
                    },
                    {"c.png"},
                    {"rootlesson", "c"}},
        CleanUpCase{"MissingFirstAndLastAroundAKeptOne",
                    {"b.t"},
                    [](const test::LessonFolder& l) {
                        // Drops at both ends of the list, with the item between them kept.
                        return root({item("a", "text", l.path("a.t")), item("b", "text", l.path("b.t")),
                                     item("c", "text", l.path("c.t"))});
                    },
                    {"b.t"},
                    {"rootlesson", "b"}},
        CleanUpCase{"DotlessFileLeftAlone",
                    {"README", "notes/LICENSE", "stray.png"},
                    [](const test::LessonFolder&) { return root({}); },
                    {"README", "notes/LICENSE"},
                    {"rootlesson"}},
        CleanUpCase{"DotMFilesKept",
                    {"my_lesson.m", "my_bookmarks.m", "sub/other.m", "almost.m.bak",
                     "my_bookmarks.m.damaged-20260101-120000", "my_bookmarks.m.damaged-20260101-120000-2"},
                    [](const test::LessonFolder&) { return root({}); },
                    {"my_lesson.m", "my_bookmarks.m", "sub/other.m", "my_bookmarks.m.damaged-20260101-120000",
                     "my_bookmarks.m.damaged-20260101-120000-2"},
                    {"rootlesson"}},
        CleanUpCase{"RemovedFolderNoteDeleted",
                    {"kept01.t", "gone01.t", "deep/gone02.png"},
                    [](const test::LessonFolder& l) {
                        // The folder that held gone01 and gone02 was deleted from the tree.
                        return root({folder("f1", {item("kept01", "text", l.path("kept01.t"))})});
                    },
                    {"kept01.t"},
                    {"rootlesson", "f1", "kept01"}},
        CleanUpCase{"FilesInNestedFoldersAndSubFolders",
                    {"sub/pic.png", "sub/other.png"},
                    [](const test::LessonFolder& l) {
                        // The item sits two folders deep in the tree and its file in a sub-folder
                        // on disk; the two nestings need not match. The file beside it,
                        // sub/other.png, is named by no item and goes.
                        return root({folder("f1", {folder("f2", {item("p", "image", l.path("sub/pic.png"))})})});
                    },
                    {"sub/pic.png"},
                    {"rootlesson", "f1", "f2", "p"}},
        CleanUpCase{"ResourcesAndForeignPathsNeverExamined",
                    {},
                    [](const test::LessonFolder&) {
                        // None of these urls leads to a file of this folder: a resource address, a
                        // path elsewhere, null and an empty text. Such items stay, although no
                        // file is there for them.
                        return root({item("r", "resource", "/resources/p1/index.html"),
                                     item("e", "image", "/somewhere/else/my_lesson/x.png"), item("n", "text", nullptr),
                                     item("empty", "text", "")});
                    },
                    {},
                    {"rootlesson", "r", "e", "n", "empty"}},
        CleanUpCase{
            "PathLeavingTheFolderIsNoFileOfIt",
            {"a.png"},
            [](const test::LessonFolder& l) {
                // The path of "up" leaves the folder through ".." before naming a.png, so that
                // item is dropped. The file stays because "a" names it directly.
                return root({item("up", "image", l.path("../my_lesson/a.png")), item("a", "image", l.path("a.png"))});
            },
            {"a.png"},
            {"rootlesson", "a"}},
        CleanUpCase{"HiddenFilesLeftAlone",
                    {".upload-Ab12Cd", "sub/.seen.png", "stray.png"},
                    [](const test::LessonFolder&) { return root({}); },
                    {".upload-Ab12Cd", "sub/.seen.png"},
                    {"rootlesson"}},
        // Drawings by the hex of their item's id: "r" 72, "n" 6e, "p" 70, "gone" 676f6e65.
        CleanUpCase{"DrawingsKeptForTheItemsLeftAndSetAsideOnesNeverDeleted",
                    {"n.t", "drawings/72.png", "drawings/6e.png", "drawings/70.png", "drawings/676f6e65.png",
                     "drawings/676f6e65.png.damaged-20270101-120000", "drawings/other.png"},
                    [](const test::LessonFolder& l) {
                        // p's file is gone: p goes, and its drawing with it.
                        return root({item("r", "resource", "/resources/a.html"), item("p", "image", l.path("p.png")),
                                     folder("f", {item("n", "text", l.path("n.t"))})});
                    },
                    {"n.t", "drawings/72.png", "drawings/6e.png", "drawings/676f6e65.png.damaged-20270101-120000"},
                    {"rootlesson", "r", "f", "n"}},
        CleanUpCase{"SameFileNamedTwice",
                    {"a.png"},
                    [](const test::LessonFolder& l) {
                        // Two items may share one file; neither is taken for a duplicate and
                        // dropped.
                        return root({item("a1", "image", l.path("a.png")), item("a2", "image", l.path("a.png"))});
                    },
                    {"a.png"},
                    {"rootlesson", "a1", "a2"}}),
    [](const testing::TestParamInfo<CleanUpCase>& param_info) { return param_info.param.name; });

// A lesson file set aside as damaged beside a newer one: what it may name stays.
struct SetAsideCase {
    const char* name;
    // Gets the full path at which it has to write the set-aside file.
    std::function<void(const test::LessonFolder&, const std::string& aside)> make_aside;
    // Without the set-aside file itself, which the test adds to the expected names.
    std::set<std::string> files_left;
};

class SetAsideLesson : public testing::TestWithParam<SetAsideCase> {};

// The current tree names none of the four files, so whatever survives does so because of the
// set-aside file. With a readable one stray.png goes, since nothing in it names that file.
TEST_P(SetAsideLesson, KeepsTheFilesItMayName) {
    test::LessonFolder lesson;
    for (const char* f : {"old.png", "sub/n1.t", "moved.webm", "stray.png"}) test::put_file(lesson.path(f));
    GetParam().make_aside(lesson, lesson.path("my_lesson.m.damaged-20260101-120000"));
    models::List tree = root({});

    EXPECT_TRUE(delete_stray_files(tree, lesson.folders.user_directory));

    // A copy, since the parameter is const. The set-aside file must survive the clean-up as well.
    std::set<std::string> left = GetParam().files_left;
    left.insert("my_lesson.m.damaged-20260101-120000");
    EXPECT_EQ(test::files_below(lesson.folders.user_directory), left);
}

// A tree document whose items name files here, in a sub-folder and in a lesson
// folder elsewhere; "data" holds a text among the items, so it does not load.
void aside_naming_files(const test::LessonFolder& lesson, const std::string& aside) {
    // The video's path is a Windows one in another folder, yet moved.webm is expected to stay: a
    // path in a set-aside file need not begin with this lesson's folder to protect a file here.
    models::BaseData damaged;
    *damaged.data = {folder("rootlesson", {item("o", "image", lesson.path("old.png")),
                                           folder("f", {item("n", "text", lesson.path("sub/n1.t"))}),
                                           item("m", "video", "C:\\Users\\olga\\my_lesson\\moved.webm")}),
                     models::Value("не элемент")};
    // ASSERT_TRUE returns from this helper alone, and can stand here because the function returns
    // void.
    ASSERT_TRUE(damaged.save(aside));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetAsideLesson,
    testing::Values(SetAsideCase{"ThatCanBeReadNamesItsFiles", aside_naming_files,
                                 {"old.png", "sub/n1.t", "moved.webm"}},
                    SetAsideCase{"ThatCannotBeReadAtAllKeepsEverything",
                                 [](const test::LessonFolder&, const std::string& aside) {
                                     // Which files this one names cannot be found out, so even
                                     // stray.png is kept.
                                     test::put_file(aside, "\x80\x05 обрывок");
                                 },
                                 {"old.png", "sub/n1.t", "moved.webm", "stray.png"}}),
    [](const testing::TestParamInfo<SetAsideCase>& param_info) { return param_info.param.name; });

// Sets up one case of each kind, coming.png without an item and the item "gone" without a file.
// Both survive the first call and go with the second, which differs only in that the filling has
// ended.
TEST(DeleteStrayFilesWhileUnpacking, DoesNothingUntilTheFolderIsFilled) {
    test::LessonFolder lesson;
    test::put_file(lesson.path("coming.png"));
    models::List tree = root({item("gone", "image", lesson.path("gone.png"))});
    {
        // Marks the folder as being filled for as long as it lives; the inner braces end that
        // before the second call.
        const FolderFilling unpacking(lesson.folders.user_directory);
        EXPECT_TRUE(delete_stray_files(tree, lesson.folders.user_directory));
        EXPECT_EQ(test::files_below(lesson.folders.user_directory), std::set<std::string>{"coming.png"});
        EXPECT_EQ(test::ids_of(tree), (std::vector<std::string>{"rootlesson", "gone"}));
    }
    EXPECT_TRUE(delete_stray_files(tree, lesson.folders.user_directory));
    EXPECT_TRUE(test::files_below(lesson.folders.user_directory).empty());
    EXPECT_EQ(test::ids_of(tree), std::vector<std::string>{"rootlesson"});
}

// A file that cannot be deleted: its folder is read-only, or, for root, whom that does
// not stop, the file is marked immutable.
class UndeletableFile {
public:
    explicit UndeletableFile(std::string path) : path_(std::move(path)), folder_(fs::path(path_).parent_path()) {
        // Has to come first: once the folder is read-only, no file can be created in it.
        test::put_file(path_);
        if (::geteuid() != 0) {
            // Deleting a file takes write permission on its folder, not on the file. Read and
            // execute stay, so the folder can still be listed and the file found.
            fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
            held_ = true;
        } else {
            // False where the file system does not take the mark; the test then skips itself.
            held_ = set_immutable(true);
        }
    }
    // Undoes the lock so that the temporary folder can be removed afterwards. This relies on the
    // object being declared after the lesson folder, and so destroyed before it.
    ~UndeletableFile() {
        if (::geteuid() != 0) fs::permissions(folder_, fs::perms::owner_all);
        else if (held_) set_immutable(false);
    }
    // A copy's destructor would lift the lock while the first object still counts on it.
    UndeletableFile(const UndeletableFile&) = delete;
    UndeletableFile& operator=(const UndeletableFile&) = delete;
    [[nodiscard]] bool held() const { return held_; }

private:
    // Reads the file's flags, changes the immutable bit alone and writes them back, so other flags
    // keep their values. Returns false if opening, reading or writing fails.
    bool set_immutable(bool on) {
        // Read-only is enough for the flag calls, and an immutable file could not be opened for
        // writing when the mark is to be cleared.
        const int fd = ::open(path_.c_str(), O_RDONLY);
        int flags = 0;
        bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        if (fd >= 0) ::close(fd);
        return done;
    }

    // Must stay declared before folder_, which the constructor computes from it.
    std::string path_;
    fs::path folder_;
    bool held_ = false;
};

TEST(DeleteStrayFilesFailure, StopsAtAFileThatCannotBeDeletedAndLogsIt) {
    test::LessonFolder lesson;
    const UndeletableFile locked(lesson.path("locked/stray.png"));
    if (!locked.held()) GTEST_SKIP() << "this file system keeps no immutable mark";
    models::List tree = root({});
    // Starts after the set-up, so the lines counted below come from the deletion.
    test::LogCapture log;

    EXPECT_FALSE(delete_stray_files(tree, lesson.folders.user_directory));

    EXPECT_TRUE(fs::exists(lesson.path("locked/stray.png")));
    const auto lines = log.lines();
    // Stops here on another count, as the checks below index both lines.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "error Ошибка удаления: " + lesson.path("locked/stray.png"));
    // The wording of the second line is left open; it just must not be empty.
    EXPECT_FALSE(lines[1].empty());
}

}  // namespace
}  // namespace kestrova::lesson
