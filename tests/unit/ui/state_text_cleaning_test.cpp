/*
 * Feeds captured text through clean_state_text and hands the result to page_text_of, checking both
 * directions of the trip. Cleaning turns a run of white space into one space and escapes
 * backslashes and single quotes; page_text_of takes the escapes off, and cleaning that text again
 * must give the same cleaned form. The last test pins the text a StateKey builds.
 */
#include "ui/resource_state/state_key.hpp"
#include "ui/resource_state/state_text_cleaning.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrova::ui {
namespace {

struct CleaningCase {
    std::string answer;
    std::string cleaned;
    std::string page_gets;  // what the page is handed back
};

// Backslashes must be doubled before quotes are escaped. For a backslash followed by a quote that
// gives three backslashes and a quote; the other order would give four backslashes and a bare
// quote, which ends a single-quoted literal early.
TEST(StateTextCleaning, EscapesAndFoldsWhiteSpaceInOrder) {
    const std::vector<CleaningCase> cases = {
        {"", "", ""},
        {"{\"a\":1}", "{\"a\":1}", "{\"a\":1}"},
        {"a\tb", "a b", "a b"},
        {"a \t\r\n  b", "a b", "a b"},             // one run, mixed
        {"\n\nстрока\n", " строка ", " строка "},  // at both ends
        {"a\xC2\xA0"
         "b",
         "a b", "a b"},  // U+00A0
        {"a\xE2\x80\xA8\xE2\x80\xA9"
         "b",
         "a b", "a b"},  // U+2028, U+2029 as one run
        {"a\xE3\x80\x80\xE2\x80\x83\xC2\x85"
         "b",
         "a b", "a b"},  // U+3000, U+2003, U+0085
        {"a\v\fb", "a b", "a b"},
        {"\xE2\x80\x8B", "\xE2\x80\x8B", "\xE2\x80\x8B"},  // U+200B is no white space
        {"C:\\temp", "C:\\\\temp", "C:\\temp"},
        {"\\\\", "\\\\\\\\", "\\\\"},
        {"it's", "it\\'s", "it's"},
        {"\\'", "\\\\\\'", "\\'"},  // doubled first, then escaped
        {"'\n'", "\\' \\'", "' '"},
        {"\"кавычки\"", "\"кавычки\"", "\"кавычки\""},
        {"\xC2", "\xC2", "\xC2"},  // a cut sequence stays as it is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const std::string cleaned = clean_state_text(c.answer);
        EXPECT_EQ(cleaned, c.cleaned);
        EXPECT_EQ(page_text_of(cleaned), c.page_gets);
        EXPECT_EQ(clean_state_text(page_text_of(cleaned)), cleaned) << "a state captured again stays the same";
    }
}

TEST(StateTextCleaning, LeavesNoLineBreakOrBareQuoteForASingleQuotedLiteral) {
    const std::string cleaned = clean_state_text("a'b\\'c\r\n\\\n'");
    EXPECT_EQ(cleaned.find_first_of("\r\n"), std::string::npos);
    for (std::size_t i = 0; i < cleaned.size(); ++i) {
        if (cleaned[i] != '\\') {
            EXPECT_NE(cleaned[i], '\'') << "a quote not escaped at " << i;
            continue;
        }
        ASSERT_LT(i + 1, cleaned.size()) << "a backslash at the end escapes the closing quote";
        EXPECT_TRUE(cleaned[i + 1] == '\\' || cleaned[i + 1] == '\'') << "escape at " << i;
        // Steps over the escaped character, so that the second half of a doubled backslash isn't
        // read as the start of another escape.
        ++i;
    }
}

TEST(StateKey, IsTheAppUidAndTheNodeId) {
    EXPECT_EQ((StateKey{"kestrova_phys7", "r101"}.text()), "kestrova_phys7_state_r101");
    EXPECT_EQ((StateKey{"kestrova_phys7", "a1b2c3d4e5"}.text()), "kestrova_phys7_state_a1b2c3d4e5");
}

}  // namespace
}  // namespace kestrova::ui
