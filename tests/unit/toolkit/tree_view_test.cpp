/*
 * Checks the helpers that build a q-tree element and change its state, and the server-side test
 * for a possible filter match. The fixture gives each test a fresh page, and add_tree puts the
 * element under its root. The other helpers then work on that element, and their effect is read
 * back from its props.
 */
#include "toolkit/tree_view.hpp"

#include "toolkit/page.hpp"

#include <gtest/gtest.h>

namespace kestrova::toolkit {
namespace {

const Json nodes = Json::parse(R"([
  {"id": "a", "label": "Алгебра", "children": [
     {"id": "a1", "label": "Уравнения", "icon": "functions"},
     {"id": "a2", "label": "Неравенства", "children": [{"id": "a21", "label": "Системы"}]}]},
  {"id": "b", "label": "Геометрия"}
])");

class TreeViewTest : public ::testing::Test {
protected:
    // The loop must stay above the page: members are initialised in this order and destroyed in
    // reverse, so the page is built on a live loop and released before it.
    boost::asio::io_context loop;
    std::shared_ptr<Page> page = std::make_shared<Page>(loop, "p");
};

TEST_F(TreeViewTest, BuildsAQTreeOverTheNodeList) {
    TreeOptions options;
    options.accordion = true;
    options.selected_color = "blue";
    options.no_results_label = "Ни чего такого нет";
    auto& tree = add_tree(page->root(), nodes, options);
    EXPECT_EQ(tree.tag(), "q-tree");
    EXPECT_EQ(tree.prop("nodes"), nodes);
    EXPECT_EQ(tree.prop("nodeKey"), "id");
    EXPECT_EQ(tree.prop("accordion"), true);
    EXPECT_EQ(tree.prop("selectedColor"), "blue");
    EXPECT_EQ(tree.prop("noResultsLabel"), "Ни чего такого нет");
    EXPECT_TRUE(tree.prop(":filterMethod").is_string());
    EXPECT_TRUE(tree.is_model("selected"));
    EXPECT_TRUE(tree.is_model("expanded"));
}

TEST_F(TreeViewTest, KeysComeParentsFirstInOrder) {
    // A node comes before its children and a whole branch before the next sibling, so a21 follows
    // a2 and precedes b. Input that is not a list gives an empty list, not an error.
    EXPECT_EQ(tree_keys(nodes), Json::array({"a", "a1", "a2", "a21", "b"}));
    EXPECT_EQ(tree_keys(Json::array()), Json::array());
    EXPECT_EQ(tree_keys(Json("junk")), Json::array());
}

TEST_F(TreeViewTest, KeysOfAVeryDeepTreeWithoutRecursion) {
    Json deep = Json::array();
    Json* level = &deep;
    for (int i = 0; i < 100000; ++i) {
        level->push_back({{"id", i}, {"children", Json::array()}});
        // Steps into the children of the node just added. Each list receives a single node, so no
        // later push_back moves what the pointer refers to.
        level = &(*level)[0]["children"];
    }
    EXPECT_EQ(tree_keys(deep).size(), 100000u);
}

TEST_F(TreeViewTest, ExpandAddsOnceCollapseEmptiesSelectAndFilterSet) {
    auto& tree = add_tree(page->root(), nodes);
    tree_expand(tree, "a");
    tree_expand(tree, "a2");
    // Expanding "a" again neither duplicates the key nor moves it behind "a2".
    tree_expand(tree, "a");
    EXPECT_EQ(tree.prop("expanded"), Json::array({"a", "a2"}));
    tree_collapse_all(tree);
    EXPECT_EQ(tree.prop("expanded"), Json::array());
    tree_select(tree, "a1");
    EXPECT_EQ(tree.prop("selected"), "a1");
    tree_filter(tree, "сист");
    EXPECT_EQ(tree.prop("filter"), "сист");
}

// What the server takes for a possible filter match must hold whenever the browser's
// own filter (toLocaleLowerCase, then includes) matches.
TEST(TreeFilterMatch, LatinAndCyrillicFoldedAndAnythingElseTakenForAMatch) {
    struct Case {
        std::string_view label, text;
        bool may;
    };
    // A false answer has to be certain, while true may be a guess. "Тема" does not contain "тéма",
    // yet the accented Latin letter is outside the folded alphabets, so the answer is true. An
    // empty filter text matches, but an empty label cannot contain "а".
    const Case cases[] = {
        {"Молекулы и диффузия", "ДИФФУЗ", true},
        {"МОЛЕКУЛЫ", "молекулы", true},
        {"Ёлка и ель", "ЁЛ", true},
        {"Ёлка", "ел", false},  // the browser keeps ё apart from е as well
        {"Яблоко", "я", true},
        {"Работа", "РАБ", true},
        {"Физика", "химия", false},
        {"Ohm's law", "OHM", true},
        {"Ohm's law", "volt", false},
        {"Тема", "", true},
        {"", "а", false},
        {"Straße", "STRASSE", true},  // not folded here: taken for a match
        {"Тема", "тéма", true},
        {"İstanbul", "i", true},
        {"Тема 7", "7", true},
    };
    for (const auto& c : cases) EXPECT_EQ(may_contain(c.label, c.text), c.may) << c.label << " / " << c.text;
}

}  // namespace
}  // namespace kestrova::toolkit
