/*
 * Checks that items whose url points into a lesson folder elsewhere are redirected to the copy in
 * this one. Each case creates its files in a fresh folder, rebases a tree holding one item, and
 * compares both the resulting url and the returned count of changes. A url without a local copy
 * has to stay as it was.
 */
#include "lesson/moved_lesson_paths.hpp"

#include "lesson_fixture.hpp"

#include <gtest/gtest.h>

namespace kestrova::lesson {
namespace {

using test::item;

struct RebaseCase {
    const char* name;
    std::vector<std::string> files;  // present in this lesson folder
    const char* type;
    std::string url;
    std::string expected;  // "@/" stands for this lesson folder + "/"; the url unchanged otherwise
};

class RebaseMovedItemPaths : public testing::TestWithParam<RebaseCase> {};

TEST_P(RebaseMovedItemPaths, PointsItemsAtTheirCopyHere) {
    test::LessonFolder lesson;
    for (const auto& f : GetParam().files) test::put_file(lesson.path(f));
    // The lesson folder's path is known only at run time, so the table writes "@/" and this puts
    // the real path in its place: "@/pic.png" becomes the path of pic.png in that folder.
    auto expand = [&](std::string text) {
        if (text.starts_with("@/")) text = lesson.path(text.substr(2));
        return text;
    };
    const std::string url = expand(GetParam().url);
    // The item sits two folders deep, so the function must walk down the tree to reach it.
    models::List tree{test::folder("rootlesson", {test::folder("f", {item("i", GetParam().type, url)})})};

    const std::size_t changed = rebase_moved_item_paths(tree, lesson.folders.user_directory);

    const auto& moved = tree[0].mapping().get("children").list()[0].mapping().get("children").list()[0];
    const std::string expected = expand(GetParam().expected);
    EXPECT_EQ(moved.mapping().get("url").as_text(), expected);
    // An item already pointing here counts as unchanged, as in AlreadyHere, where url and expected
    // are equal.
    EXPECT_EQ(changed, expected == url ? 0u : 1u);
}

// The part after the first my_lesson is looked up here, so my_lesson/my_lesson/a.mp3 gives
// my_lesson/a.mp3. Dot segments are dropped: ../../etc/passwd becomes etc/passwd inside the
// folder, and ../.. leaves nothing to look up. ResourceUntouched has a matching file present, so
// only its type keeps the url unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, RebaseMovedItemPaths,
    testing::Values(
        RebaseCase{"OtherAccount", {"pic.png"}, "image", "/home/olga/kestrova/Product/my_lesson/pic.png", "@/pic.png"},
        RebaseCase{"OtherProductFolder", {"n1.t"}, "text", "/opt/other/my_lesson/n1.t", "@/n1.t"},
        RebaseCase{
            "WindowsPath", {"clip.mp4"}, "video", "C:\\Users\\olga\\kestrova\\P\\my_lesson\\clip.mp4", "@/clip.mp4"},
        RebaseCase{"SubFolderOfTheSameName",
                   {"my_lesson/a.mp3"},
                   "audio",
                   "/home/o/k/P/my_lesson/my_lesson/a.mp3",
                   "@/my_lesson/a.mp3"},
        RebaseCase{"NoCopyHere",
                   {},
                   "image",
                   "/home/olga/kestrova/P/my_lesson/pic.png",
                   "/home/olga/kestrova/P/my_lesson/pic.png"},
        RebaseCase{"AlreadyHere", {"pic.png"}, "image", "@/pic.png", "@/pic.png"},
        RebaseCase{"DotsStayInside", {"etc/passwd"}, "text", "/x/my_lesson/../../etc/passwd", "@/etc/passwd"},
        RebaseCase{"OnlyDots", {}, "text", "/x/my_lesson/../..", "/x/my_lesson/../.."},
        RebaseCase{"ResourceUntouched",
                   {"index.html"},
                   "resource",
                   "/resources/my_lesson/index.html",
                   "/resources/my_lesson/index.html"},
        RebaseCase{"NoLessonFolderInThePath", {"pic.png"}, "image", "/home/olga/pic.png", "/home/olga/pic.png"}),
    [](const testing::TestParamInfo<RebaseCase>& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace kestrova::lesson
