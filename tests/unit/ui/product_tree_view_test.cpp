/*
 * Checks which nodes of the product tree reach the browser, and when. The helpers boil the tree
 * element's "nodes" property down to a short string, such as "t2+(f21~ r201)", that can be
 * compared at a glance. Tests build the page first, then open, select, expand, filter or unfold
 * nodes and read the string again. What was already sent must stay, so the string only grows from
 * "~" to "+(...)" within a test. Pushes to the browser are counted from the messages that the
 * fixture's socket records.
 */
#include "models/tree_marks.hpp"
#include "toolkit/tree_view.hpp"
#include "ui/main_page/main_page.hpp"

#include "main_page_fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kestrova::ui {
namespace {

using testing::MainPageFixture;
using toolkit::Json;
using toolkit::PageTransport;

// Three folders and a lone resource at the top. f11 and f21 lie one level down, so r111, r211 and
// r212 are the only nodes at the third level, the ones that can be held back until their folder is
// opened.
constexpr std::string_view product_tree = R"([
  {"id": "t1", "label": "Введение", "url": null, "type": "folder", "parent": null, "children": [
    {"id": "r101", "label": "Что изучает физика", "url": "/resources/intro/what.html", "type": "lesson", "parent": "t1"},
    {"id": "f11", "label": "Измерения", "url": null, "type": "folder", "parent": "t1", "children": [
      {"id": "r111", "label": "Линейка", "url": "/resources/intro/ruler.html", "type": "lesson", "parent": "f11"}]}]},
  {"id": "t2", "label": "Вещество", "url": null, "type": "folder", "parent": null, "children": [
    {"id": "f21", "label": "Строение", "url": null, "type": "folder", "parent": "t2", "children": [
      {"id": "r211", "label": "Молекулы и диффузия", "url": "/resources/matter/diffusion.html", "type": "model", "parent": "f21"},
      {"id": "r212", "label": "Броуновское движение", "url": "/resources/matter/brown.html", "type": "model", "parent": "f21"}]},
    {"id": "r201", "label": "Плотность", "url": "/resources/matter/density.html", "type": "lesson", "parent": "t2"}]},
  {"id": "t3", "label": "Силы", "url": null, "type": "folder", "parent": null, "children": [
    {"id": "r301", "label": "Сила тяжести", "url": "/resources/forces/gravity.html", "type": "model", "parent": "t3"}]},
  {"id": "r4", "label": "Отдельный ресурс", "url": "/resources/r4.html", "type": "lesson", "parent": null}
])";

// What the page holds of the product tree: each node's id with "+" when its children
// came along, "~" when they wait for the node to be opened.
std::string shape(const Json& nodes) {
    // Recursive, with a space between siblings: t3 holding r301, followed by r4, gives "t3+(r301)
    // r4". An empty list gives an empty string.
    std::string out;
    for (const auto& node : nodes) {
        if (!out.empty()) out += ' ';
        out += node["id"].get<std::string>();
        // The presence of the key decides, not its content: a folder with an empty child list
        // reads "+()", and a node with both children and the lazy flag counts as loaded.
        if (node.contains("children")) out += "+(" + shape(node["children"]) + ")";
        else if (node.value("lazy", false)) out += "~";
    }
    return out;
}

// Only the tree is handed over here; the page is built inside each test, with build() where no
// socket is needed and build_and_connect() where messages or handlers are.
struct ProductTreeViewTest : ::testing::Test, MainPageFixture {
    ProductTreeViewTest() : MainPageFixture(product_tree) {}

    [[nodiscard]] std::string shown() const {
        // The property may be absent, which gives a null pointer. Turning it into an empty string
        // makes that a readable mismatch in the test and not a crash.
        const std::string* text = ui->tree_tabs.product_tree.prop_json("nodes");
        return text ? shape(Json::parse(*text)) : "";
    }
    // The product tree's records with nodes that the page sent since the last look.
    int tree_updates() {
        int count = 0;
        for (const Json& message : socket->sent) {
            // Other message types are skipped before "elements" is looked up, because that lookup
            // on a const object needs the key to be there.
            if (message["type"] != "update") continue;
            for (const auto& record : message["elements"])
                if (record["id"] == ui->tree_tabs.product_tree.id() && record["props"].contains("nodes")) ++count;
        }
        // Emptying the record is what makes the next call count from here, so two calls in a row
        // give the count and then 0.
        socket->sent.clear();
        return count;
    }
    void open(const std::string& key) {
        // The payload has the form of Quasar's lazy-load event. There, done is a callback, which
        // JSON cannot carry, so it goes as null.
        event(ui->tree_tabs.product_tree, "lazy-load",
              Json::array({{{"key", key}, {"node", {{"id", key}, {"lazy", true}}}, {"done", nullptr}}}));
        settle();
    }
};

TEST_F(ProductTreeViewTest, ThePageCarriesTheTopLevelWithItsChildrenAndTheOpenedTopic) {
    build();
    EXPECT_EQ(shown(), "t1+(r101 f11~) t2+(f21~ r201) t3+(r301) r4");
    const Json data = PageTransport::render(*page);
    // The third level must not travel in any other property either, so the whole rendered page is
    // searched. dump() leaves Cyrillic letters unescaped by default, which lets a plain text
    // search work.
    EXPECT_EQ(data.dump().find("Молекулы"), std::string::npos);
}

TEST_F(ProductTreeViewTest, ANodeOpenedForTheFirstTimeGetsItsChildrenAndKeepsThem) {
    build_and_connect();
    open("f21");
    EXPECT_EQ(shown(), "t1+(r101 f11~) t2+(f21+(r211 r212) r201) t3+(r301) r4");
    // One update for the whole opening. The call also clears the record, so the count after f11
    // starts from zero.
    EXPECT_EQ(tree_updates(), 1);
    open("f11");
    EXPECT_EQ(shown(), "t1+(r101 f11+(r111)) t2+(f21+(r211 r212) r201) t3+(r301) r4");
    EXPECT_EQ(tree_updates(), 1);

    // Closing and opening loaded nodes sends nothing again; the client has them.
    in_handler([this] { ui->tree_tabs.product_tree.prop("expanded", Json::array({"t2"})); });
    in_handler([this] { ui->tree_tabs.product_tree.prop("expanded", Json::array({"t1", "t2", "f21"})); });
    EXPECT_EQ(shown(), "t1+(r101 f11+(r111)) t2+(f21+(r211 r212) r201) t3+(r301) r4");
    EXPECT_EQ(tree_updates(), 0);

    // A load the tree cannot answer (a key it does not have, another type) still gets
    // an answer, or the client would wait on it for good.
    for (const Json& key : {Json("нет такого"), Json(17), Json()}) {
        // An unknown string, a number and null in turn, each without node and done, so the key is
        // all there is to go by.
        event(ui->tree_tabs.product_tree, "lazy-load", Json::array({{{"key", key}}}));
        settle();
        EXPECT_EQ(tree_updates(), 1) << key;
    }
    // Here the argument is not even an object, so there is no key to read. The answer is still one
    // update, with the nodes as they were.
    event(ui->tree_tabs.product_tree, "lazy-load", Json::array({"не объект"}));
    settle();
    EXPECT_EQ(tree_updates(), 1);
    EXPECT_EQ(shown(), "t1+(r101 f11+(r111)) t2+(f21+(r211 r212) r201) t3+(r301) r4");
}

// r212 can only be selected in the browser once f21 has its children, and these come together, so
// r211 is sent too. Clearing the selection afterwards does not take them back; expanding f11 adds
// r111 to what is there.
TEST_F(ProductTreeViewTest, TheSelectedAndTheExpandedNodesAreReachedHoweverDeep) {
    build_and_connect();
    in_handler([this] { toolkit::tree_select(ui->tree_tabs.product_tree, "r212"); });
    EXPECT_EQ(shown(), "t1+(r101 f11~) t2+(f21+(r211 r212) r201) t3+(r301) r4");
    in_handler([this] {
        toolkit::tree_select(ui->tree_tabs.product_tree, nullptr);
        ui->tree_tabs.product_tree.prop("expanded", Json::array({"f11"}));
    });
    EXPECT_EQ(shown(), "t1+(r101 f11+(r111)) t2+(f21+(r211 r212) r201) t3+(r301) r4");
}

// Each filter text on a page as built: the paths to what it may match are sent.
struct FilterCase {
    std::string text;
    std::string shown;
};

struct FilteredProductTreeTest : ProductTreeViewTest, ::testing::WithParamInterface<FilterCase> {};

// "ДИФФУЗ" matches r211 in f21, so f21 gets its children, while f11 stays "~". "сила" matches only
// r301, which the page already has, so nothing is added.
TEST_P(FilteredProductTreeTest, TheFilterGetsThePathsToEveryMatchWhereverTheyAre) {
    build_and_connect();
    in_handler([this] { ui->tree_tabs.filter_products(GetParam().text); });
    EXPECT_EQ(shown(), GetParam().shown);
}

// Test names are made from the index, text0 to text4, since gtest accepts neither an empty name
// nor letters outside ASCII.
INSTANTIATE_TEST_SUITE_P(
    Texts, FilteredProductTreeTest,
    ::testing::Values(FilterCase{"ДИФФУЗ", "t1+(r101 f11~) t2+(f21+(r211 r212) r201) t3+(r301) r4"},
                      FilterCase{"сила", "t1+(r101 f11~) t2+(f21~ r201) t3+(r301) r4"},
                      FilterCase{"ЛИНЕЙ", "t1+(r101 f11+(r111)) t2+(f21~ r201) t3+(r301) r4"},
                      // A letter the server does not fold as the browser does: every node
                      // goes, and the browser's own filter decides.
                      FilterCase{"é", "t1+(r101 f11+(r111)) t2+(f21+(r211 r212) r201) t3+(r301) r4"},
                      FilterCase{"", "t1+(r101 f11~) t2+(f21~ r201) t3+(r301) r4"}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return "text" + std::to_string(info.index); });

TEST_F(ProductTreeViewTest, WhileFilteringEveryMatchIsShownOpenedAndTheExpansionComesBackAfter) {
    build_and_connect();
    const Json expanded = ui->tree_tabs.product_tree.prop("expanded");
    ASSERT_EQ(expanded, Json::array({"t1"}));
    const std::vector<std::pair<std::string, Json>> cases{
        {"ДИФФУЗ", Json::array({"t2", "f21"})},
        {"линей", Json::array({"t1", "f11"})},
        {"с", Json::array({"t2", "f21", "t3"})},  // "Броуновское движение", "Сила тяжести"…
        {"нет такого", Json::array()},
    };
    // The texts follow one another without clearing the filter, so each expansion must come from
    // its own text alone: "линей" after "ДИФФУЗ" gives t1 and f11, with t2 and f21 closed again.
    for (const auto& [text, opened] : cases) {
        in_handler([this, text = text] { ui->tree_tabs.filter_products(text); });
        EXPECT_EQ(ui->tree_tabs.product_tree.prop("expanded"), opened) << text;
        EXPECT_EQ(ui->tree_tabs.product_tree.prop("filter"), Json(text));
    }
    in_handler([this] { ui->tree_tabs.filter_products(""); });
    EXPECT_EQ(ui->tree_tabs.product_tree.prop("expanded"), expanded);

    // Turned off by its button: the same. A node chosen while filtering stays in sight.
    in_handler([this] { ui->tree_tabs.toggle_filter(); });
    in_handler([this] { ui->tree_tabs.filter_products("броун"); });
    in_handler([this] { toolkit::tree_select(ui->tree_tabs.product_tree, "r212"); });
    in_handler([this] { ui->tree_tabs.toggle_filter(); });
    EXPECT_EQ(ui->tree_tabs.product_tree.prop("filter"), Json(""));
    // The remembered t1, joined by t2 and f21, the path to the selected r212.
    EXPECT_EQ(ui->tree_tabs.product_tree.prop("expanded"), Json::array({"t1", "t2", "f21"}));
}

TEST_F(ProductTreeViewTest, UnfoldingSendsEveryNodeAndMarksReachTheView) {
    build_and_connect();
    // Only t1 is open at the start, so the first call unfolds everything. The second finds many
    // nodes open and folds them, which must not take loaded children away.
    in_handler([this] { ui->tree_tabs.fold_or_unfold_products(); });
    EXPECT_EQ(shown(), "t1+(r101 f11+(r111)) t2+(f21+(r211 r212) r201) t3+(r301) r4");
    in_handler([this] { ui->tree_tabs.fold_or_unfold_products(); });
    EXPECT_EQ(shown(), "t1+(r101 f11+(r111)) t2+(f21+(r211 r212) r201) t3+(r301) r4") << "loaded once, kept";

    models::mark_node(*state.documents.product_tree.data, models::Value("r111"), "bookmark");
    in_handler([this] { ui->tree_tabs.refresh_products(); });
    // The mark is set on the document's data and gets to the view through refresh_products(). The
    // search string depends on the order id, label, icon and on compact JSON, and r111 is there to
    // be found because the unfolding loaded it.
    EXPECT_NE(ui->tree_tabs.product_tree.prop_json("nodes")->find(R"({"id":"r111","label":"Линейка","icon":"bookmark"})"),
              std::string::npos);
}

}  // namespace
}  // namespace kestrova::ui
