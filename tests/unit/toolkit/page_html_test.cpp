/*
 * Checks how page data gets into HTML: as JSON inside a script block, as an escaped title, and as
 * escaped attribute text. The JSON is parsed back after escaping, so the tests prove both that no
 * markup character is left and that the value hasn't changed.
 */
#include "toolkit/page_html.hpp"

#include <gtest/gtest.h>

namespace kestrova::toolkit {
namespace {

TEST(PageHtml, DataCannotBreakOutOfTheScriptBlock) {
    const std::vector<std::string> hostile = {
        "</script><script>alert(1)</script>",
        "</SCRIPT >",
        "<!-- <script>",
        "a & b > c",
        "line\u2028separator\u2029paragraph",
    };
    for (const auto& text : hostile) {
        const Json data = {{"elements", {{{"text", text}}}}};
        const auto safe = script_safe_json(data);
        EXPECT_EQ(safe.find('<'), std::string::npos) << text;
        EXPECT_EQ(safe.find('>'), std::string::npos) << text;
        EXPECT_EQ(safe.find("\u2028"), std::string::npos) << text;
        EXPECT_EQ(Json::parse(safe), data) << text;  // reads back unchanged
    }
}

TEST(PageHtml, FillsTheTemplateOnceWithoutReplacingWhatItPutIn) {
    const std::string html_template = "<title>{{TITLE}}</title><script type=\"application/json\">{{PAGE_DATA}}</script>";
    // The title contains the other placeholder. If the filling went over its own output again, the
    // JSON would land inside the title.
    const Json data = {{"title", "<Урок> {{PAGE_DATA}}"}, {"n", 1}};
    const auto html = render_page_html(html_template, data);
    EXPECT_EQ(html.substr(0, html.find("</title>")), "<title>&lt;Урок&gt; {{PAGE_DATA}}");
    // The 6 is the length of json">, so start is the first character of the data.
    const auto start = html.find("json\">") + 6;
    const auto json = html.substr(start, html.rfind("</script>") - start);
    EXPECT_EQ(Json::parse(json), data);
}

TEST(PageHtml, EscapesAttributeCharacters) {
    EXPECT_EQ(html_escape(R"(<a href="x" title='y'>&</a>)"), "&lt;a href=&quot;x&quot; title=&#39;y&#39;&gt;&amp;&lt;/a&gt;");
}

}  // namespace
}  // namespace kestrova::toolkit
