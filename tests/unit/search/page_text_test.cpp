/*
 * Feeds hand-written HTML to visible_text and checks both the outcome and the title, headings and
 * body it splits a page into. Two tests go after the limits on size and nesting, with wall-clock
 * bounds so that a slow walk fails as well as a wrong one. The others make sure that flat or
 * broken markup is not refused by mistake.
 */
#include "search/page_text.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace kestrova::search {
namespace {

TEST(PageText, KeepsTheShownTextApartFromTitleAndHeadingsAndDropsScriptsAndStyles) {
    const auto text = visible_text(
        "<!doctype html><html><head><title>Скорость тела</title><style>p{color:red}</style>"
        "<script>var hidden = 'скрыто';</script></head><body><h1>Движение</h1>"
        "<p>Тело <b>движется</b>&nbsp;равномерно.</p><noscript>включите</noscript>"
        "<!-- примечание --><script>alert(1)</script><div>Её путь</div></body></html>");
    EXPECT_EQ(text.outcome, TextOutcome::taken);
    EXPECT_EQ(text.title, "Скорость тела");
    EXPECT_EQ(text.headings, "Движение");
    EXPECT_EQ(text.body, "Тело движется равномерно. Её путь") << "the page's own letters, folded only for its terms";
}

// The li tags are never closed, so the next tag alone has to part "три" from "четыре".
TEST(PageText, BlocksSeparateWords) {
    EXPECT_EQ(visible_text("<p>один</p><p>два</p><ul><li>три<li>четыре</ul>").body, "один два три четыре");
}

TEST(PageText, APageTooLargeOrTooDeepIsRefusedWhole) {
    TextLimits limits;
    // The text below is 1001 bytes, one over this limit.
    limits.max_bytes = 1000;
    EXPECT_EQ(visible_text(std::string(1001, 'a'), limits).outcome, TextOutcome::too_large);

    // Far deeper than any call stack would survive if the walk recursed per level.
    std::string deep;
    for (int i = 0; i < 200000; ++i) deep += "<div>";
    deep += "дно";
    const auto started = std::chrono::steady_clock::now();
    const auto text = visible_text(deep);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(text.outcome, TextOutcome::too_deep);
    EXPECT_TRUE(text.body.empty());

    // A hundred open spans are ordinary nesting and must still give their text.
    std::string shallow;
    for (int i = 0; i < 100; ++i) shallow += "<span>";
    EXPECT_EQ(visible_text(shallow + "дно").body, "дно");
}

TEST(PageText, TheWorstPageWithinTheLimitsIsReadInBoundedTime) {
    // As deep as the guard lets through, then as many tags as the size limit allows:
    // the parser's cost grows with both.
    std::string page;
    for (int i = 0; i < 1000; ++i) page += "<div>";
    while (page.size() < TextLimits{}.max_bytes - 16) page += "<p>a";
    const auto started = std::chrono::steady_clock::now();
    const auto text = visible_text(page);
    // The filling loop stops 13 to 16 bytes short of max_bytes, so too_large cannot be the answer
    // here.
    EXPECT_EQ(text.outcome, TextOutcome::too_deep);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

TEST(PageText, LongFlatPagesAreNotMistakenForDeepOnes) {
    // Everything here could fool a count of opened tags: "<" inside a script, li and p left open,
    // void tags, a self-closed svg and divs inside comments.
    std::string page = "<script>for (let i = 0; i<n; i++) if (a<b) c();</script><ul>";
    for (int i = 0; i < 5000; ++i) page += "<li>пункт<br><img src=x.png><input>";
    page += "</ul>";
    for (int i = 0; i < 3000; ++i) page += "<p>абзац<span>слово</span>";
    for (int i = 0; i < 2000; ++i) page += "<svg/><b>жирный</b><!-- <div><div> -->";
    const auto text = visible_text(page);
    EXPECT_EQ(text.outcome, TextOutcome::taken);
    EXPECT_TRUE(text.body.starts_with("пункт пункт")) << text.body.substr(0, 40);
}

TEST(PageText, BrokenMarkupAndBytesStillGiveText) {
    // The control byte and the pair of invalid bytes each become one space, which splits the words
    // they stand in.
    const auto text = visible_text("<p>пер\x01вый<p>второй</b></i><table><td>яч\xFF\xFEейка");
    EXPECT_EQ(text.outcome, TextOutcome::taken);
    EXPECT_EQ(text.body, "пер вый второй яч ейка");
}

}  // namespace
}  // namespace kestrova::search
