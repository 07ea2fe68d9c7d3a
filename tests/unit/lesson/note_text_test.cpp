// Plain text as the editor shows it, and the mark that tells an uploaded text, as it
// was uploaded, from the editor's HTML written into its file later.
#include "lesson/note_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kestrova;

struct AsHtml {
    const char* name;
    std::string text;
    std::string html;
};

void PrintTo(const AsHtml& c, std::ostream* out) { *out << c.name; }

class PlainTextAsHtml : public testing::TestWithParam<AsHtml> {};

TEST_P(PlainTextAsHtml, ShowsEveryCharacterAndEveryLine) {
    EXPECT_EQ(lesson::plain_text_as_html(GetParam().text), GetParam().html);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PlainTextAsHtml,
    testing::Values(
        AsHtml{"inequality", "Сравните: m1<m2 и m2>m3", "<div>Сравните: m1&lt;m2 и m2&gt;m3</div>"},
        AsHtml{"markup_is_text", "<b>x</b> &amp; <script>", "<div>&lt;b&gt;x&lt;/b&gt; &amp;amp; &lt;script&gt;</div>"},
        AsHtml{"lines_and_an_empty_one", "раз\nдва\n\nтри", "<div>раз</div><div>два</div><div><br></div><div>три</div>"},
        AsHtml{"windows_and_old_mac_line_ends", "a\r\nb\rc", "<div>a</div><div>b</div><div>c</div>"},
        AsHtml{"last_line_break_ends_the_line", "a\nb\n", "<div>a</div><div>b</div>"},
        AsHtml{"blanks_keep_their_width", "  a   b ", "<div>&nbsp;&nbsp;a &nbsp;&nbsp;b&nbsp;</div>"},
        AsHtml{"tab", "a\tb", "<div>a&nbsp;&nbsp;&nbsp;&nbsp;b</div>"},
        AsHtml{"byte_order_mark_dropped", "\xEF\xBB\xBFтекст", "<div>текст</div>"},
        AsHtml{"empty", "", ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(PlainTextMark, HoldsExactlyWhileTheFileHoldsTheUploadedText) {
    models::Mapping item{{"id", "t1"}, {"type", "text"}};
    EXPECT_FALSE(lesson::reads_as_plain_text(item, "m1<m2")) << "an item without the mark is HTML, as it always was";

    lesson::mark_plain_text(item, "m1<m2");
    EXPECT_TRUE(lesson::reads_as_plain_text(item, "m1<m2"));
    // The editor's first write makes the file HTML for good.
    EXPECT_FALSE(lesson::reads_as_plain_text(item, "<div>m1&lt;m2</div>"));
    EXPECT_FALSE(lesson::reads_as_plain_text(item, "m1<m3"));
    EXPECT_FALSE(lesson::reads_as_plain_text(item, ""));

    // Someone else's lesson file may carry anything under the key.
    item.set(lesson::plain_text_key, models::Value(true));
    EXPECT_FALSE(lesson::reads_as_plain_text(item, "m1<m2"));
}

TEST(PlainTextNames, AreTxtAndMdOnly) {
    for (const char* name : {"a.txt", "план.md", "x.tar.txt"}) EXPECT_TRUE(lesson::is_plain_text_name(name)) << name;
    for (const char* name : {"a.html", "a.htm", "a.TXT", "a.t", "txt", "a.mdx"})
        EXPECT_FALSE(lesson::is_plain_text_name(name)) << name;
}

}  // namespace
