/*
 * Checks that contained_entry_path turns an archive entry's name into a relative path that stays
 * inside the target folder, or into nothing when no usable part is left.
 */
#include "archive/entry_name.hpp"

#include <gtest/gtest.h>

namespace kestrova::archive {
namespace {

struct NameCase {
    const char* entry;
    // Empty when nothing remains of the name, as for "C:" or "../..".
    std::optional<std::string> path;
};

class ContainedEntryPath : public testing::TestWithParam<NameCase> {};

TEST_P(ContainedEntryPath, KeepsTheNameInsideTheFolder) {
    EXPECT_EQ(contained_entry_path(GetParam().entry), GetParam().path) << GetParam().entry;
}

// Dots are dropped, not resolved: "a/../../b" becomes "a/b". A drive goes only from the front, so
// "a/C:/x" stays whole, and "..." is an ordinary name.
INSTANTIATE_TEST_SUITE_P(
    Names, ContainedEntryPath,
    testing::Values(NameCase{"my_lesson.m", "my_lesson.m"}, NameCase{"a/b/c.t", "a/b/c.t"}, NameCase{"../x", "x"},
                    NameCase{"a/../../b", "a/b"}, NameCase{"./a/./b", "a/b"}, NameCase{"/etc/x", "etc/x"},
                    NameCase{"//server/share/x", "server/share/x"}, NameCase{"C:\\x", "x"},
                    NameCase{"c:/Windows/x", "Windows/x"}, NameCase{"a\\b\\c", "a/b/c"}, NameCase{"..\\..\\x", "x"},
                    NameCase{"a/C:/x", "a/C:/x"}, NameCase{"...", "..."}, NameCase{"..x", "..x"},
                    NameCase{"C:", std::nullopt}, NameCase{"../..", std::nullopt}, NameCase{"/", std::nullopt},
                    NameCase{"", std::nullopt}, NameCase{"dir/", "dir"}, NameCase{"урок/заметка.t", "урок/заметка.t"}));

}  // namespace
}  // namespace kestrova::archive
