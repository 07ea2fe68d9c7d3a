// The product tab's search field on a real page with a recording socket, over a real
// index of a small product and the real query thread.
#include "search/background_index.hpp"
#include "search/search_worker.hpp"
#include "ui/search/product_search.hpp"

#include "main_page_fixture.hpp"
#include "search/search_fixture.hpp"

#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace kestrova::ui {
namespace {

using testing::descendants;
using toolkit::Json;

// The fixture pages "speed", "force" and "bodies" in topics; "ice" is indexed but not in the tree.
constexpr std::string_view tree_json = R"([
  {"id": "t1", "label": "Механика", "url": null, "type": "folder", "parent": null, "children": [
    {"id": "speed", "label": "Скорость", "url": "/resources/speed.html", "type": "lesson", "parent": "t1"},
    {"id": "f1", "label": "Силы", "url": null, "type": "folder", "parent": "t1", "children": [
      {"id": "force", "label": "Сила", "url": "/resources/force.html", "type": "lesson", "parent": "f1"}]}]},
  {"id": "bodies", "label": "Тела и вещества", "url": "/resources/bodies.html", "type": "lesson", "parent": null}
])";

// A hit row as read back from the page's elements. The defaulted equality lets whole lists be
// compared, order and chosen row included.
struct Hit {
    std::string label;
    std::string path;
    std::vector<std::string> marked;
    bool chosen = false;
    bool operator==(const Hit&) const = default;
};

// gtest finds this by the type's namespace and prints a readable row when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Hit& hit) {
    out << hit.label << " / " << hit.path << " [";
    for (const auto& word : hit.marked) out << word << ' ';
    return out << "]" << (hit.chosen ? " chosen" : "");
}

// Joins the page fixture to a real index and query worker. The constructor starts the index, waits
// for it unless holding is set, then builds and connects the page, so a test's body begins with a
// page that is ready to be clicked.
class SearchFieldTest : public ::testing::Test, public testing::MainPageFixture {
protected:
    // holding: what the index's worker tells is kept back until release().
    explicit SearchFieldTest(const std::vector<test::FixturePage>& pages = test::physics_pages(),
                             std::string_view tree = tree_json, bool holding = false)
        : MainPageFixture(tree), product(pages), holding_(holding) {
        index.start(product.index(), folder.path() / "user-search", {{}, "1.0 test"});
        if (!holding) {
            // database() is set only after work handed over by the index has run on the loop.
            // Without this wait the page could be built before that, which is the case
            // IndexNotToldYetTest sets up on purpose.
            EXPECT_TRUE(toolkit::testing::run_until(loop, [this] { return index.database() != nullptr; }));
        }
        // The page is built directly, so that this class's product_index can be passed to it.
        ui = build_main_page(*page, state, nullptr, &product_index);
        connect();
        settle();
    }

    SearchField& field() { return ui->product_search.field; }
    toolkit::Element& button() { return ui->tool_columns.product.search_button; }

    // Types the text and waits until its hits are shown.
    void type(const std::string& text) {
        event(field().input(), "update:modelValue", Json::array({text}));
        wait_shown(text);
    }
    void wait_shown(const std::string& text) {
        // The query is answered on another thread, so the loop runs until the results carry the
        // text they belong to in data-query. Comparing the text keeps hits of an earlier query
        // from passing for the new ones. A failed ASSERT leaves only this function; the test
        // itself goes on.
        ASSERT_TRUE(toolkit::testing::run_until(loop, [&] { return field().results().prop("data-query") == text; }))
            << text;
        settle();
    }
    // The name is the whole event name with its modifiers, for example "keydown.down.prevent", and
    // must match the one the input listens to.
    void key(const std::string& name) {
        event(field().input(), name);
        settle();
    }

    // The hit rows shown, top to bottom, without the "ещё" row.
    std::vector<Hit> hits() {
        std::vector<Hit> out;
        for (auto* element : descendants(const_cast<toolkit::Element&>(field().results()))) {
            // Hidden rows are passed over, so elements that are kept but not shown do not count as
            // hits.
            if (element->tag() != "q-item" || !element->visible()) continue;
            auto labels = element->children().front()->children();
            // A hit has three labels: title, topic path and snippet. A row with fewer is no hit,
            // and this check has to come before labels[2] is read.
            if (labels.size() < 3) continue;
            Hit hit{labels[0]->text(), labels[1]->text(), {}, element->prop("active") == true};
            // The snippet is split into child elements, and those with the class search-match are
            // the marked words, taken in reading order.
            for (auto* part : labels[2]->children())
                if (part->has_class("search-match")) hit.marked.push_back(part->text());
            out.push_back(hit);
        }
        return out;
    }
    // The first element of the class that is shown, its holders with it.
    toolkit::Element* shown_with_class(const std::string& name) {
        for (auto* element : descendants(const_cast<toolkit::Element&>(field().results()))) {
            if (!element->has_class(name)) continue;
            bool shown = true;
            // Climbs from the element to the root and stops at the first hidden holder, because an
            // element may be visible by its own flag inside a holder that is not.
            for (auto* holder = element; holder && shown; holder = holder->parent()) shown = holder->visible();
            if (shown) return element;
        }
        return nullptr;
    }
    // Finds the row by its label, which sits two levels below it. The row is returned even when
    // hidden, so callers check visible() themselves; null means there is no such label at all.
    toolkit::Element* more_row() {
        for (auto* element : descendants(const_cast<toolkit::Element&>(field().results())))
            if (element->tag() == "q-item-label" && element->text() == "ещё") return element->parent()->parent();
        return nullptr;
    }

    // Hands what the worker told to the loop, and what it tells from now on.
    void release() {
        // The same lock guards the index's callback. Switching holding_ off and posting the kept
        // work under one lock keeps the order: work told later cannot reach the loop ahead of work
        // told earlier.
        const std::lock_guard lock(held_mutex_);
        holding_ = false;
        for (auto& work : held_) boost::asio::post(loop, std::move(work));
        held_.clear();
    }

    test::IndexedProduct product;
    // These three are declared before index because its callback uses them. Members are destroyed
    // in reverse order, so they also outlive it.
    std::mutex held_mutex_;
    bool holding_;
    std::vector<std::function<void()>> held_;
    // Whatever the index tells is either kept in held_ or posted to the loop, and so runs where
    // the page's own handlers run, not on the thread that called.
    search::BackgroundIndex index{[this](std::function<void()> work) {
        const std::lock_guard lock(held_mutex_);
        if (holding_) held_.push_back(std::move(work));
        else boost::asio::post(loop, std::move(work));
    }};
    search::SearchWorker worker;
    // Holds on to index and worker, so it has to be declared after both.
    ProductIndex product_index{index, worker};
};

TEST_F(SearchFieldTest, TypedWordsShowTheHitsInPlaceOfTheTreeAndEscapeBringsTheTreeBack) {
    // Kept for the last line of the test: the hits only take the tree's place, and its expansion
    // must come through unchanged.
    const Json expanded = ui->tree_tabs.product_tree.prop("expanded");
    EXPECT_FALSE(field().shown());
    event(button(), "click");
    settle();
    EXPECT_TRUE(field().shown());
    EXPECT_EQ(button().prop("outline"), false);
    ASSERT_FALSE(socket->of_type("call").empty());
    EXPECT_EQ(socket->of_type("call").back()["method"], "focus");

    // "speed" lies in the topic "Механика", which becomes its path, while "bodies" stands at the
    // top of the tree and has an empty one. The first hit is chosen without any key.
    type("скорости");
    EXPECT_FALSE(ui->tree_tabs.product_tree.visible());
    EXPECT_TRUE(field().results().visible());
    // The title match first; the page's own inflections marked in the snippets.
    const std::vector<Hit> expected{{"Скорость", "Механика", {"Скорость", "Скорость"}, true},
                                    {"Тела и вещества", "", {"скоростью"}, false}};
    EXPECT_EQ(hits(), expected);

    // Another text: a hit in a topic's topic, with its whole path.
    type("равнодействующая");
    // "force" lies in f1, itself in t1, so the path names both topics, the outer one first.
    EXPECT_EQ(hits(), (std::vector<Hit>{{"Сила", "Механика › Силы", {"Равнодействующая", "Равнодействующая"}, true}}));

    // Escape undoes all of it: the text is emptied, the hits are hidden, the tree is shown and the
    // button gets its resting look back.
    key("keydown.esc");
    EXPECT_FALSE(field().shown());
    EXPECT_FALSE(field().results().visible());
    EXPECT_TRUE(ui->tree_tabs.product_tree.visible());
    EXPECT_EQ(field().input().prop("modelValue"), "");
    EXPECT_EQ(button().prop("outline"), true);
    EXPECT_TRUE(button().has_class("bg-white"));
    EXPECT_EQ(ui->tree_tabs.product_tree.prop("expanded"), expanded);
}

TEST_F(SearchFieldTest, ArrowsChooseWithoutWrappingAndEnterOpensAsATreeClickWithTheWordsMarked) {
    event(button(), "click");
    type("скорости");
    // Reduces the rows to their chosen flags, so that each key press can be checked as a short
    // list.
    const auto chosen = [this] {
        std::vector<bool> out;
        for (const auto& hit : hits()) out.push_back(hit.chosen);
        return out;
    };
    EXPECT_EQ(chosen(), (std::vector<bool>{true, false}));
    // With two hits, up on the first and down on the last leave the choice where it is.
    key("keydown.up.prevent");
    EXPECT_EQ(chosen(), (std::vector<bool>{true, false}));
    key("keydown.down.prevent");
    EXPECT_EQ(chosen(), (std::vector<bool>{false, true}));
    key("keydown.down.prevent");
    EXPECT_EQ(chosen(), (std::vector<bool>{false, true}));

    socket->sent.clear();
    event(field().input(), "keydown.enter.prevent");
    // The script that marks the words need not be there right after Enter, so the loop runs until
    // it turns up.
    ASSERT_TRUE(toolkit::testing::run_until(loop, [this] {
        for (const auto& code : scripts())
            if (code.find("kestrovaSearchMarks") != std::string::npos) return true;
        return false;
    }));
    settle();
    EXPECT_EQ(state.documents.product_tree.cur_id, models::Value("bodies"));
    EXPECT_EQ(ui->tree_tabs.product_tree.prop("selected"), "bodies");
    EXPECT_EQ(ui->tools.counter.text(), "2 | 2");
    const auto codes = scripts();
    const auto marks = std::find_if(codes.begin(), codes.end(),
                                    [](const std::string& code) { return code.find("kestrovaSearchMarks") != code.npos; });
    // The script gets the id of the opened page and the form that page uses, "скоростью", not the
    // typed "скорости".
    EXPECT_NE(marks->find(R"(("bodies", ["скоростью"]))"), std::string::npos) << marks->substr(marks->size() - 80);
    // The hits stay for the next choice.
    EXPECT_TRUE(field().results().visible());
    EXPECT_EQ(chosen(), (std::vector<bool>{false, true}));
}

TEST_F(SearchFieldTest, AHitTheTreeLacksIsLeftOutNothingFoundSaysSoAndASuggestionSearches) {
    event(button(), "click");
    // The index has this word in "ice", but the tree has no such node to open, so the hit is
    // dropped and the search counts as having found nothing.
    type("лёд");
    EXPECT_TRUE(hits().empty());
    auto* nothing = testing::find_labelled(const_cast<toolkit::Element&>(field().results()), "div", "Ни чего такого нет");
    ASSERT_NE(nothing, nullptr);
    EXPECT_TRUE(nothing->visible());
    EXPECT_EQ(shown_with_class("search-suggestion"), nullptr);

    // Misspelt with "ш" for "щ", so it finds nothing itself but is close enough to an indexed word
    // for a suggestion.
    type("равнодействуюшая");
    auto* suggestion = shown_with_class("search-suggestion");
    ASSERT_NE(suggestion, nullptr);
    EXPECT_EQ(suggestion->text(), "равнодействующая");
    EXPECT_NE(testing::joined_text(*suggestion->parent()).find("Возможно, вы искали: "), std::string::npos);

    // A click on the suggestion searches as if it had been typed, and the input takes over the
    // text.
    event(*suggestion, "click");
    wait_shown("равнодействующая");
    EXPECT_EQ(field().input().prop("modelValue"), "равнодействующая");
    EXPECT_EQ(hits().size(), 1u);
    // The pointer taken before the second search is used again, so the message element has to stay
    // in place between searches and only be hidden and emptied.
    EXPECT_FALSE(nothing->visible());
    EXPECT_EQ(nothing->text(), "");
}

class IndexNotToldYetTest : public SearchFieldTest {
protected:
    // Holding makes the base constructor skip its wait, so the page is built while the index's
    // news still lies in held_.
    IndexNotToldYetTest() : SearchFieldTest(test::physics_pages(), tree_json, true) {}
};

// A page built while the index is still under its check: the field says search is
// getting ready, and what was typed meanwhile is answered once it is.
TEST_F(IndexNotToldYetTest, WhatIsTypedBeforeTheIndexIsReadyIsAnsweredOnceItIs) {
    event(button(), "click");
    settle();
    EXPECT_EQ(field().input().prop("hint"), "Поиск готовится…");
    event(field().input(), "update:modelValue", Json::array({"скорости"}));
    settle();
    // The text has arrived but cannot be answered yet, since what the index told is still held.
    EXPECT_NE(field().results().prop("data-query"), "скорости");
    // No second typing event follows: the page has to remember the text and search for it by
    // itself.
    release();
    wait_shown("скорости");
    EXPECT_EQ(field().input().prop("hint"), "");
    EXPECT_EQ(hits().size(), 2u);
}

// All 120 pages have the same body, so one word finds every one of them: enough for two full
// portions of fifty and a rest of twenty.
std::vector<test::FixturePage> many_pages() {
    std::vector<test::FixturePage> pages;
    for (int i = 0; i < 120; ++i)
        pages.push_back({"p" + std::to_string(i), "Страница " + std::to_string(i), "<p>Маятник качается</p>"});
    return pages;
}

// A tree holding every generated page at the top.
std::string many_pages_tree() {
    // The ids p0 to p119 must match those of many_pages(), because hits without a node in the tree
    // are left out.
    std::string json = "[";
    for (int i = 0; i < 120; ++i) {
        if (i > 0) json += ",";
        json += R"({"id": "p)" + std::to_string(i) + R"(", "label": "Страница )" + std::to_string(i) +
                R"(", "url": "/resources/p.html", "type": "lesson", "parent": null})";
    }
    return json + "]";
}

class ManyHitsTest : public SearchFieldTest {
protected:
    ManyHitsTest() : SearchFieldTest(many_pages(), many_pages_tree()) {}
};

TEST_F(ManyHitsTest, FiftyAtFirstAndMoreRowAddsFiftyByClickOrEnter) {
    event(button(), "click");
    type("маятник");
    EXPECT_EQ(hits().size(), 50u);
    ASSERT_NE(more_row(), nullptr);
    EXPECT_TRUE(more_row()->visible());

    // The first hit is chosen already, so 49 presses reach the fiftieth hit and one more the "ещё"
    // row. The last ten change nothing, as the choice does not wrap.
    for (int i = 0; i < 60; ++i) key("keydown.down.prevent");
    EXPECT_EQ(more_row()->prop("active"), true);
    event(field().input(), "keydown.enter.prevent");
    ASSERT_TRUE(toolkit::testing::run_until(loop, [this] { return hits().size() == 100u; }));
    EXPECT_TRUE(more_row()->visible());
    // The first of the new hits is chosen.
    EXPECT_TRUE(hits()[50].chosen);

    // Only 20 hits remain after 100, so this portion is a short one and the row has nothing more
    // to offer.
    event(*more_row(), "click");
    ASSERT_TRUE(toolkit::testing::run_until(loop, [this] { return hits().size() == 120u; }));
    EXPECT_FALSE(more_row()->visible());
}

}  // namespace
}  // namespace kestrova::ui
