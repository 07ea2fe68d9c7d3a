/*
 * Checks that a damaged file is renamed within its own folder to a name carrying the local time,
 * and that no earlier copy is lost when such a name is taken. The first test occupies the likely
 * names beforehand and then moves three files in quick succession, and the second asks for a file
 * that is not there.
 */
#include "models/damaged_file.hpp"
#include "models/whole_file.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <regex>
#include <set>
#include <vector>

using namespace kestrova::models;
using kestrova::test::TempDir;

namespace {

// Gives the name expected for a move at the given second, in local time, such as
// "my_lesson.m.damaged-20240520-101530". The date and time take 15 characters, well within the
// buffer.
std::string damaged_name(std::time_t when) {
    std::tm local{};
    ::localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return std::string("my_lesson.m.damaged-") + text;
}

}  // namespace

TEST(DamagedFile, IsMovedAsideInItsFolderAndNeverOverAnEarlierCopy) {
    TempDir dir;
    const std::string path = dir.file("my_lesson.m");
    // Earlier copies under the names this second and the next would give.
    const std::time_t now = std::time(nullptr);
    // Two seconds are occupied because the clock may tick between reading it here and the first
    // move.
    const std::vector<std::string> earlier = {dir.file(damaged_name(now)), dir.file(damaged_name(now + 1))};
    for (const std::string& copy : earlier) ASSERT_TRUE(write_whole_file(copy, "earlier").ok());
    std::set<std::string> asides;
    // Three in a row fall within one second, or nearly: each keeps its own content.
    for (const std::string content : {"first", "second", "third"}) {
        ASSERT_TRUE(write_whole_file(path, content).ok());
        auto aside = set_aside_damaged_file(path);
        ASSERT_TRUE(aside.ok()) << aside.reason();
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(std::filesystem::path(*aside).parent_path(), dir.path());
        const std::string name = std::filesystem::path(*aside).filename().string();
        // The optional last group is the counter added when the plain name is taken.
        EXPECT_TRUE(std::regex_match(name, std::regex(R"(my_lesson\.m\.damaged-\d{8}-\d{6}(-\d+)?)"))) << name;
        EXPECT_EQ(*read_whole_file(*aside), content);
        asides.insert(*aside);
    }
    // A set drops equal names, so three entries mean three different files.
    EXPECT_EQ(asides.size(), 3u);
    for (const std::string& copy : earlier) EXPECT_EQ(*read_whole_file(copy), "earlier");
}

TEST(DamagedFile, AFileThatCannotBeMovedSaysWhy) {
    TempDir dir;
    auto aside = set_aside_damaged_file(dir.file("absent.m"));
    ASSERT_FALSE(aside.ok());
    EXPECT_NE(aside.reason().find("absent.m"), std::string::npos);
}
