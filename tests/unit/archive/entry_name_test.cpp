/*
 * Checks two steps that turn a raw archive entry name into a usable path. One decodes the bytes to
 * UTF-8 text, the other reduces a name to a relative path that stays inside the target folder.
 * Each has its own table of cases and a single parameterized test.
 */
#include "archive/entry_name.hpp"

#include <gtest/gtest.h>

namespace kestrova::archive {
namespace {

// An empty path means that nothing usable is left of the name, as with "../..".
struct NameCase {
    const char* entry;
    std::optional<std::string> path;
};

class ContainedEntryPath : public testing::TestWithParam<NameCase> {};

TEST_P(ContainedEntryPath, KeepsTheNameInsideTheFolder) {
    EXPECT_EQ(contained_entry_path(GetParam().entry), GetParam().path) << GetParam().entry;
}

// Parent steps are dropped, not resolved: "a/../../b" becomes "a/b". A drive is removed only at
// the front, so "a/C:/x" stays whole, and names that merely begin with dots are kept.
INSTANTIATE_TEST_SUITE_P(
    Names, ContainedEntryPath,
    testing::Values(NameCase{"my_lesson.m", "my_lesson.m"}, NameCase{"a/b/c.t", "a/b/c.t"}, NameCase{"../x", "x"},
                    NameCase{"a/../../b", "a/b"}, NameCase{"./a/./b", "a/b"}, NameCase{"/etc/x", "etc/x"},
                    NameCase{"//server/share/x", "server/share/x"}, NameCase{"C:\\x", "x"},
                    NameCase{"c:/Windows/x", "Windows/x"}, NameCase{"a\\b\\c", "a/b/c"}, NameCase{"..\\..\\x", "x"},
                    NameCase{"a/C:/x", "a/C:/x"}, NameCase{"...", "..."}, NameCase{"..x", "..x"},
                    NameCase{"C:", std::nullopt}, NameCase{"../..", std::nullopt}, NameCase{"/", std::nullopt},
                    NameCase{"", std::nullopt}, NameCase{"dir/", "dir"}, NameCase{"урок/заметка.t", "урок/заметка.t"}));

struct TextCase {
    std::string raw;
    bool marked_utf8;
    std::string text;
};

class EntryNameText : public testing::TestWithParam<TextCase> {};

// The mark alone does not decide. Marked bytes that are not valid UTF-8 are read as CP866, and
// unmarked bytes are read as CP866 even when they would pass as UTF-8.
TEST_P(EntryNameText, ReadsTheNameInItsOwnEncoding) {
    EXPECT_EQ(entry_name_text(GetParam().raw, GetParam().marked_utf8), GetParam().text) << GetParam().raw;
}

// "урок/письмо.t" as Russian Windows writes it; "тип" in CP866 happens to be valid UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Names, EntryNameText,
    testing::Values(TextCase{"урок/письмо.t", true, "урок/письмо.t"},
                    TextCase{"\xE3\xE0\xAE\xAA/\xAF\xA8\xE1\xEC\xAC\xAE.t", false, "урок/письмо.t"},
                    TextCase{"\xE2\xA8\xAF.png", false, "тип.png"}, TextCase{"\xF0\xF1\xFC 1.t", false, "Ёё№ 1.t"},
                    TextCase{"\x80\x9F\xA0\xAF\xE0\xEF", false, "АЯапря"},
                    TextCase{"plain/name.txt", false, "plain/name.txt"},
                    TextCase{"\xE3\xE0\xAE\xAA.png", true, "урок.png"},  // marked, but not UTF-8
                    TextCase{"\xED\xA0\x80.t", true, "эаА.t"},             // a surrogate is no UTF-8
                    TextCase{"", false, ""}));

}  // namespace
}  // namespace kestrova::archive
