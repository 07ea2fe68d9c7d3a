#include "search/matched_words.hpp"

#include "search_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kestrova::search {
namespace {

using Words = std::vector<std::string>;

Words sorted(Words words) {
    std::sort(words.begin(), words.end());
    return words;
}

class MatchedWords : public ::testing::Test {
protected:
    test::IndexedProduct product;
    Xapian::Database database = product.open();
};

// The page's own forms of the query's words, and only those: what the page is marked with.
TEST_F(MatchedWords, ThePagesOwnFormsOfTheQuerysWords) {
    struct Case {
        std::string typed;
        std::string id;
        Words words;
    };
    const std::vector<Case> cases{
        // Another inflection than the page writes.
        {"скорости", "bodies", {"скоростью"}},
        {"скорости", "speed", {"скорость"}},
        // Two words, both required, each marked.
        {"тела скорость ", "bodies", {"скоростью", "тела", "телами"}},
        // The last word as a prefix while it is typed.
        {"равнодейству", "force", {"равнодействующая"}},
        {"си", "force", {"сил", "сила", "силы"}},
        // "ё" read as "е", in the query and in the page.
        {"лёд", "ice", {"лед"}},
        {"лед", "ice", {"лед"}},
        // A word only in the page's script is no word of the page.
        {"скорость", "force", {}},
        // Nothing typed, no such page, a page the query does not match.
        {"", "speed", {}},
        {"скорость", "", {}},
        {"скорость", "nowhere", {}},
        {"фюзис", "speed", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed + " @ " + c.id);
        EXPECT_EQ(sorted(matched_words(database, c.typed, c.id)), sorted(c.words));
    }
}

TEST_F(MatchedWords, HostileQueriesGiveWordsOrNoneNeverAnError) {
    const std::vector<std::string> cases{"\"скорость", "(((", "NOT скорость", "скорость AND", std::string(10000, 'я'),
                                         "скорость\x01\x7f", "\xFF\xFE скорость", "*", "с*"};
    for (const auto& typed : cases) {
        Words words;
        EXPECT_NO_THROW(words = matched_words(database, typed, "speed")) << typed.substr(0, 20);
        EXPECT_LE(words.size(), max_matched_words);
    }
    EXPECT_EQ(matched_words(database, "\"скорость", "speed"), Words{"скорость"});
}

TEST(MatchedWordsBound, AtMostTheBoundOfWordsFromAPageOfMany) {
    std::string body = "<p>";
    for (int i = 0; i < 300; ++i) body += "маятник" + std::string(1, static_cast<char>('a' + i % 26)) + std::to_string(i) + " ";
    const test::IndexedProduct product({{"many", "Маятники", body + "</p>"}});
    const auto words = matched_words(product.open(), "маятник", "many");
    EXPECT_EQ(words.size(), max_matched_words);
}

}  // namespace
}  // namespace kestrova::search
