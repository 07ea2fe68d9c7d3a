/*
 * Asks search() real queries against a small index and checks which pages come back, in what
 * order, with which snippets and spelling suggestion. The fixture tests share the physics pages;
 * the tests of limits and completions build their own pages, with word counts chosen so that a cap
 * shows. The last tests cover noisy input and a closed database, where search must return an
 * answer and not throw.
 */
#include "search/search_query.hpp"

#include "search_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace kestrova::search {
namespace {

// Keeps the ranking order, so comparing with a list checks the order of the hits as well as their
// set.
std::vector<std::string> ids(const SearchAnswer& answer) {
    std::vector<std::string> out;
    for (const auto& hit : answer.hits) out.push_back(hit.id);
    return out;
}

class SearchQuery : public ::testing::Test {
protected:
    test::IndexedProduct product;
    // Initialised from product, so it has to stay declared after it.
    Xapian::Database database = product.open();
};

TEST_F(SearchQuery, AnInflectedFormFindsThePageAndTheTitleMatchRanksFirst) {
    // "скорость" is the first page's title; the third has "скоростью" in its body only;
    // the second has it in a script, which is not text.
    EXPECT_EQ(ids(search(database, "скорости")), (std::vector<std::string>{"speed", "bodies"}));
    EXPECT_EQ(ids(search(database, "Скорость")), (std::vector<std::string>{"speed", "bodies"}));
}

TEST_F(SearchQuery, YoAndYeAreOneLetter) {
    EXPECT_EQ(ids(search(database, "лед")), std::vector<std::string>{"ice"});
    EXPECT_EQ(ids(search(database, "лёд")), std::vector<std::string>{"ice"});
    EXPECT_EQ(ids(search(database, "ученые")), std::vector<std::string>{"bodies"});
    // Both words are required: "тело" style matches on one word alone would not do, and only the
    // force page has "Её направление".
    EXPECT_EQ(ids(search(database, "её направление")), std::vector<std::string>{"force"});
}

TEST_F(SearchQuery, AWordOnlyInTheBodyIsFound) {
    EXPECT_EQ(ids(search(database, "фюзис")), std::vector<std::string>{"bodies"});
}

TEST_F(SearchQuery, TheLastWordMatchesAsAPrefixWhileTyping) {
    EXPECT_EQ(ids(search(database, "фюз")), std::vector<std::string>{"bodies"});
    EXPECT_EQ(ids(search(database, "равнодейств")), std::vector<std::string>{"force"});
    // The first word is matched as a whole word, and only the last, "физич", is completed, here to
    // "физическими".
    EXPECT_EQ(ids(search(database, "тела физич")), std::vector<std::string>{"bodies"});
}

TEST_F(SearchQuery, SnippetsHighlightTheMatchedWords) {
    const auto answer = search(database, "равнодействующая");
    ASSERT_EQ(answer.hits.size(), 1u);
    // A snippet comes as a run of parts, matched and unmatched in turn as the text needs; joined
    // together they give the text shown.
    std::string whole;
    std::vector<std::string> matched;
    for (const auto& part : answer.hits[0].snippet) {
        whole += part.text;
        if (part.matched) matched.push_back(part.text);
    }
    EXPECT_NE(whole.find("заменяет все силы"), std::string::npos) << whole;
    // The page's script starts with "var", so finding it here would mean script text had reached
    // the index.
    EXPECT_EQ(whole.find("var"), std::string::npos) << whole;
    ASSERT_FALSE(matched.empty()) << whole;
    EXPECT_EQ(matched[0], "Равнодействующая");
}

// "ё" is one letter with "е" for finding, yet the snippet shows the page's own spelling.
TEST_F(SearchQuery, SnippetsKeepThePagesOwnLetters) {
    struct Case {
        std::string typed, id, shown, matched;
    };
    // Each query is typed with "е" where the page has "ё". The second has two matching words, and
    // the first marked part must be the one that stands earlier in the text.
    for (const Case& c : std::vector<Case>{{"лед", "ice", "Лёд тает, вода замерзает", "Лёд"},
                                          {"ученые фюзис", "bodies", "Учёные слово фюзис", "Учёные"},
                                          {"ее направление", "force", "Её направление зависит", "Её"}}) {
        const auto answer = search(database, c.typed);
        ASSERT_EQ(ids(answer), std::vector<std::string>{c.id}) << c.typed;
        std::string whole;
        std::vector<std::string> matched;
        for (const auto& part : answer.hits[0].snippet) {
            whole += part.text;
            if (part.matched) matched.push_back(part.text);
        }
        EXPECT_NE(whole.find(c.shown), std::string::npos) << whole;
        ASSERT_FALSE(matched.empty()) << whole;
        EXPECT_EQ(matched[0], c.matched) << whole;
    }
}

// The typed word has "ш" in place of "щ". A query that does find a page gets no suggestion.
TEST_F(SearchQuery, ASpellingIsSuggestedWhenNothingMatches) {
    const auto answer = search(database, "равнодействуюшая");
    EXPECT_TRUE(answer.hits.empty());
    EXPECT_EQ(answer.suggestion, "равнодействующая");
    EXPECT_TRUE(search(database, "фюзис").suggestion.empty());
}

TEST(SearchQueryLimits, AtMostFiftyHitsAndMoreIsTold) {
    std::vector<test::FixturePage> pages;
    // Sixty pages share the word, ten more than an answer holds, so the list is cut at 50 and more
    // is set.
    for (int i = 0; i < 60; ++i)
        pages.push_back({"p" + std::to_string(i), "Страница", "<p>Общее слово маятник номер " + std::to_string(i) + "</p>"});
    const test::IndexedProduct product(pages);
    const auto database = product.open();
    const auto answer = search(database, "маятник");
    EXPECT_EQ(answer.hits.size(), 50u);
    EXPECT_TRUE(answer.more);
    // All words are required and the last counts as a prefix. Among the numbers 0 to 59 only 7
    // itself begins with "7", so one page is left and nothing is cut.
    EXPECT_FALSE(search(database, "маятник номер 7").more);
}

// A short prefix takes only its most frequent completions, so a first letter costs
// no merge of every word it begins; each letter typed widens the choice.
TEST(SearchQueryCompletions, AShortPrefixTakesItsMostFrequentWordsOnly) {
    const std::vector<std::string> common{"мак", "мал", "мама", "марка", "март", "маска", "масло", "мастер", "мат", "мачта"};
    std::vector<test::FixturePage> pages;
    // Ten words on three pages each, so every one of them is more frequent than "маятник", which
    // gets a single page below.
    for (std::size_t i = 0; i < common.size() * 3; ++i)
        pages.push_back({"c" + std::to_string(i), "Страница", "<p>" + common[i % common.size()] + "</p>"});
    pages.push_back({"pendulum", "Опыт", "<p>маятник</p>"});
    const test::IndexedProduct product(pages);
    const auto database = product.open();
    struct Case {
        std::string typed;
        bool finds_rare;
        std::size_t at_least;  // the pages of the eight most frequent, at least
    };
    // "м" takes eight words of three pages each, 24 pages, and leaves the rare one out. "ма" has
    // room for it too, hence 25. In "опыт м" the first word stands only on the rare page, yet "м"
    // is not completed to "маятник", so the two have no page in common.
    const std::vector<Case> cases{
        {"м", false, 8 * 3}, {"ма", true, 8 * 3 + 1}, {"мая", true, 1}, {"опыт м", false, 0}, {"опыт ма", true, 1}};
    for (const Case& c : cases) {
        const auto found = ids(search(database, c.typed));
        const bool rare = std::find(found.begin(), found.end(), "pendulum") != found.end();
        EXPECT_EQ(rare, c.finds_rare) << c.typed;
        EXPECT_GE(found.size(), c.at_least) << c.typed;
    }
}

// What a person may type or paste: never an exception, never a hang; where a real word
// stands among the noise, it is still found.
TEST_F(SearchQuery, HostileQueriesGiveAnAnswerNeverAnError) {
    struct Case {
        std::string typed;
        bool finds_speed;
    };
    std::string many_words;
    // One word is 16 bytes in UTF-8 and the space one more, so this query is 34000 bytes long.
    for (int i = 0; i < 2000; ++i) many_words += "скорость ";
    const std::vector<Case> cases{
        {"\"скорость", true},
        {"скорость\"", true},
        {"\"\"\"", false},
        {"скорость AND OR NOT", false},
        {"NOT скорость", false},
        {"(((скорость", true},
        {"скорость)))", true},
        {"*", false},
        {"с*", false},
        {"?скор?", false},
        {"+скорость -", true},
        {"-", false},
        {"title:скорость", false},
        {"скорость NEAR путь", false},
        {std::string(10000, 'a'), false},
        {std::string(10000, '('), false},
        {"скорость " + std::string(10000, '*'), true},
        {many_words, true},
        {"скорость\x01\x02\x7f", true},
        {"\x1b[0m", false},
        {std::string("скорость\0путь", 13), true},
        {"\xFF\xFE скорость \xC0\xAF", true},
        {"\xD1", false},
        {"", false},
        {"   \t\n  ", false},
    };
    for (const auto& c : cases) {
        const auto started = std::chrono::steady_clock::now();
        SearchAnswer answer;
        // Only the first 40 bytes go into a failure message, since some queries run to thousands.
        EXPECT_NO_THROW(answer = search(database, c.typed)) << c.typed.substr(0, 40);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << c.typed.substr(0, 40);
        const auto found = ids(answer);
        EXPECT_LE(found.size(), 50u);
        if (c.finds_speed) {
            EXPECT_FALSE(found.empty()) << testing::PrintToString(c.typed.substr(0, 40));
            // EXPECT_FALSE does not end the test, so found[0] needs this guard against an empty
            // list.
            if (!found.empty()) {
                EXPECT_EQ(found[0], "speed") << c.typed.substr(0, 40);
            }
        }
    }
}

TEST(SearchQueryFailure, AnIndexThatCannotBeReadGivesNoHits) {
    Xapian::Database database;
    {
        const test::IndexedProduct product;
        database = product.open();
        // Reading a closed Xapian database throws, and search has to turn that into an answer
        // without hits.
        database.close();
    }
    SearchAnswer answer;
    EXPECT_NO_THROW(answer = search(database, "скорость"));
    EXPECT_TRUE(answer.hits.empty());
}

}  // namespace
}  // namespace kestrova::search
