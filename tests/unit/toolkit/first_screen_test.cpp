/*
 * Follows a rendered first screen through three steps: a key is computed from the page data, the
 * screen is kept and found under a key, and its HTML goes into the page template. The store tests
 * use plain small numbers as keys, so they do not depend on how a key is computed. Each of them
 * has a FirstScreens of its own, so nothing kept in one reaches the other.
 */
#include "toolkit/first_screen.hpp"
#include "toolkit/page_html.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kestrova::toolkit {
namespace {

// The fixed values come back in the HTML test: the body class, and 1440 by 900 in the media query.
// They are filled in by position, so they depend on the order of the fields in FirstScreen.
FirstScreen screen(std::string markup) { return {std::move(markup), "desktop body--light", "--q-primary: #123", 1440, 900}; }

TEST(FirstScreenKey, TheSameDataUnderAnotherPageIdIsTheSameAndAnyOtherChangeIsNot) {
    // The id stands in two places, as the page's value and inside the upload URL. Both must be
    // discounted for the keys of the two pages to agree.
    const std::string data = R"({"page":"AAAA","elements":[{"url":"/_upload/AAAA/7","label":"Тема"}]})";
    const std::string other_page = R"({"page":"BBBB","elements":[{"url":"/_upload/BBBB/7","label":"Тема"}]})";
    const auto key = first_screen_key(data, "AAAA");
    EXPECT_EQ(first_screen_key(other_page, "BBBB"), key);
    // Whatever else differs is another first screen, the place of the id included.
    for (const std::string changed : {R"({"page":"BBBB","elements":[{"url":"/_upload/BBBB/8","label":"Тема"}]})",
                                      R"({"page":"BBBB","elements":[{"url":"/_upload/BBBB/7","label":"Тема 2"}]})",
                                      R"({"page":"BBBB","elements":[{"url":"/_upload/7BBBB","label":"Тема"}]})",
                                      R"({"page":"BBBB","elements":[]})"})
        EXPECT_NE(first_screen_key(changed, "BBBB"), key) << changed;
}

TEST(FirstScreens, KeepsAFewWholeScreensWithoutScriptsTheOldestGoingFirst) {
    FirstScreens kept;
    EXPECT_EQ(kept.find(1), nullptr);
    EXPECT_TRUE(kept.keep(1, screen("<div>один</div>")));
    // An ASSERT, because the next line dereferences the result.
    ASSERT_NE(kept.find(1), nullptr);
    EXPECT_EQ(kept.find(1)->markup, "<div>один</div>");
    EXPECT_TRUE(kept.keep(1, screen("<div>снова</div>")));  // the later one of the same data
    EXPECT_EQ(kept.find(1)->markup, "<div>снова</div>");
    // Keys 2 to kept_at_most together with key 1 fill the store exactly. Key 1 was kept twice but
    // counts once, otherwise it would have been pushed out here.
    for (std::size_t key = 2; key <= FirstScreens::kept_at_most; ++key) EXPECT_TRUE(kept.keep(key, screen("<p></p>")));
    EXPECT_NE(kept.find(1), nullptr);
    // One screen too many, so key 1 goes. It was found just before, which shows that a lookup does
    // not make a screen newer.
    EXPECT_TRUE(kept.keep(100, screen("<p></p>")));
    EXPECT_EQ(kept.find(1), nullptr);
    EXPECT_NE(kept.find(2), nullptr);
    EXPECT_NE(kept.find(100), nullptr);
}

TEST(FirstScreens, RefusesWhatNoSettledClientSends) {
    FirstScreen no_size = screen("<div></div>");
    no_size.height = 0;
    // Each entry breaks one condition: empty markup, a script tag in mixed case, one character
    // over largest_markup, and a height of zero.
    const FirstScreen refused[] = {
        screen(""),
        screen("<div><ScRiPt>alert(1)</script></div>"),
        screen(std::string(FirstScreens::largest_markup + 1, 'x')),
        no_size,
    };
    FirstScreens kept;
    for (const auto& one : refused) {
        EXPECT_FALSE(kept.keep(5, one)) << one.markup.substr(0, 40);
        EXPECT_EQ(kept.find(5), nullptr);
    }
}

TEST(FirstScreenHtml, FillsThePageTemplateShownOnlyInTheViewportItWasLaidOutFor) {
    const std::string html_template =
        "<body{{BODY_ATTRIBUTES}}><div id=\"app\"{{APP_ATTRIBUTES}}>{{FIRST_SCREEN}}</div><script>{{PAGE_DATA}}</script>";
    // With no kept screen the app element stays empty and carries an attribute instead.
    const auto asked = render_page_html(html_template, "{}", "", first_screen_html(nullptr));
    EXPECT_EQ(asked, "<body><div id=\"app\" data-keep-first-screen></div><script>{}</script>");

    FirstScreen kept = screen("<div class=\"q-layout\">Тема</div>");
    // The quote and the bracket would end the attribute and the body tag if they were written as
    // they are.
    kept.body_style = "background: url(\"x\"); --q-primary: #123\"><script>";
    const auto shown = render_page_html(html_template, "{}", "", first_screen_html(&kept));
    // The cut ends at the first closing bracket, so an unescaped one from the style would shorten
    // it and fail the comparison.
    EXPECT_EQ(shown.substr(0, shown.find('>') + 1),
              "<body class=\"desktop body--light\" style=\"background: url(&quot;x&quot;); --q-primary: "
              "#123&quot;&gt;&lt;script&gt;\">");
    // The query negates width and height together, so the screen is hidden if either one differs.
    EXPECT_NE(shown.find("<div id=\"app\"><style>.page-first-screen { display: contents; } @media not all and "
                         "(width: 1440px) and (height: 900px) { .page-first-screen { display: none; } }</style>"),
              std::string::npos);
    EXPECT_NE(shown.find("<div class=\"q-layout\">Тема</div></div></div><script>{}</script>"), std::string::npos);
    // A template without the places is filled as before.
    EXPECT_EQ(render_page_html("<p>{{TITLE}}</p>", "{}", "Т", first_screen_html(&kept)), "<p>Т</p>");
}

}  // namespace
}  // namespace kestrova::toolkit
