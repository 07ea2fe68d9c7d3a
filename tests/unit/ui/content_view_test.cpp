/*
 * Checks what the middle of the main page shows for a node of the product tree: a grid of cards
 * for a folder, or an iframe for a node with a page of its own. The tests build the page on a
 * small tree, open nodes through the navigator, then read the result from three places: the
 * element tree, the document state and the scripts sent to the browser. Header titles, the address
 * bar and the paint button are checked along the same path, since opening a node moves them too.
 * The last two tests need no page and call the card helpers directly with tables of inputs and
 * results.
 */
#include "ui/content/folder_cards.hpp"
#include "ui/shared/page_scripts.hpp"

#include "main_page_fixture.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kestrova::ui {
namespace {

using testing::MainPageFixture;
using toolkit::Json;

// Both fragments start with a comma because they continue lists that intro_product has already
// begun: the first adds children to t1, the second adds top-level nodes after it. Together with
// the child intro_product itself supplies, t1 has five children, which is the card count the tests
// expect. c3 has no type key at all, so it covers the fallback icon.
const std::string product_tree = testing::intro_product(R"(,
    {"id": "f11", "label": "Измерения и приборы для измерений", "url": null, "type": "folder", "parent": "t1", "children": [
      {"id": "r111", "label": "Линейка", "url": "/resources/intro/ruler.html", "type": "build", "parent": "f11"}]},
    {"id": "c1", "label": "Таблица", "url": null, "type": "table", "parent": "t1"},
    {"id": "c2", "label": "Модель", "url": null, "type": "model", "parent": "t1"},
    {"id": "c3", "label": "Без типа", "url": null, "parent": "t1"})", R"(,
  {"id": "t2", "label": "Вещество", "url": null, "type": "folder", "parent": null, "children": []},
  {"id": "r3", "label": "Отдельный ресурс", "url": "/resources/r3.html", "type": "lesson", "parent": null})");

// The tree goes to the fixture's constructor, so it is in place before a test calls build().
struct ContentViewTest : ::testing::Test, MainPageFixture {
    ContentViewTest() : MainPageFixture(product_tree) {}

    // Reads the grid's children whether or not the grid is visible, so a test can tell hidden
    // cards from removed ones.
    std::vector<toolkit::Element*> cards() const { return ui->views.cards.children(); }
    // The first element of that tag on a card.
    static toolkit::Element* on_card(toolkit::Element& card, std::string_view tag) {
        // Looks at all depths, so it also finds an icon nested in a picture's error slot. A null
        // result is meaningful to callers: a card without a thumbnail must have no q-img.
        for (auto* element : testing::descendants(card))
            if (element->tag() == tag) return element;
        return nullptr;
    }
    toolkit::Element& frame() const {
        // Exactly one element may be in the holder, so a load that adds its frame without removing
        // the previous one fails here. It is an EXPECT because gtest's ASSERT macros return
        // nothing and cannot be used in a function that returns a value.
        EXPECT_EQ(ui->views.frame_holder.children().size(), 1u);
        return *ui->views.frame_holder.children().front();
    }
    std::vector<std::string> routes() const {
        std::vector<std::string> out;
        // Scripts are sent as a function followed by its call, so the text after the last \")(\"
        // is the argument with the closing parenthesis still on it. For node t1 that leaves the
        // quoted text ?cur_id=t1 and then \")\", which is why the expected strings end in a
        // parenthesis. Searching from the end skips any \")(\" inside the function's body.
        for (const auto& code : scripts())
            if (code.find("history.pushState") != std::string::npos) out.push_back(code.substr(code.rfind(")(") + 2));
        return out;
    }
};

TEST_F(ContentViewTest, TheFirstBuildShowsTheFirstTopLevelNodeAsItsCards) {
    // Only the build has run up to connect() below, so the checks in between show that the first
    // node is chosen and its cards are made before a browser is attached.
    build();
    EXPECT_EQ(state.documents.product_tree.cur_id, models::Value("t1"));
    EXPECT_EQ(ui->header.titles().current, models::Value("Введение"));
    EXPECT_TRUE(ui->header.titles().parent.is_null());
    EXPECT_TRUE(ui->views.cards.visible());
    EXPECT_FALSE(ui->views.frame_holder.visible());
    EXPECT_EQ(cards().size(), 5u);
    connect();
    EXPECT_EQ(ui->tools.paint_button.prop("disable"), true);
    // The address is recorded for the node chosen by default as well, not just for one the user
    // opens.
    EXPECT_EQ(routes(), std::vector<std::string>{"\"?cur_id=t1\")"});
}

TEST_F(ContentViewTest, CardsShowThumbnailsOrTheIconsOfTheirTypes) {
    build();
    struct Expected {
        std::string icon;  // empty: a thumbnail
        std::string thumbnail;
        std::string font_size;
    };
    // One row for each child of t1, in tree order. The last row is c3: without a type it gets the
    // folder's icon, but not the larger 1.5rem label that the real folder f11 has.
    const std::vector<Expected> expected = {
        {"", "http://localhost:8123/resources/intro/what.jpg", "1.125rem"},
        {"folder_open", "", "1.5rem"},
        {"table_chart", "", "1.125rem"},
        {"extension", "", "1.125rem"},
        {"folder_open", "", "1.125rem"},
    };
    // An ASSERT, because the loop below indexes the cards by the rows of the table and must not
    // run past the end.
    ASSERT_EQ(cards().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        auto& card = *cards()[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(testing::style_of(card, "width"), "360px");
        EXPECT_EQ(testing::style_of(card, "height"), "320px");
        EXPECT_TRUE(card.has_class("bg-primary"));
        auto* picture = on_card(card, "q-img");
        auto* icon = on_card(card, "q-icon");
        if (expected[i].icon.empty()) {
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(picture->prop("src"), expected[i].thumbnail);
            // In its error slot: the type's icon instead of a broken picture.
            ASSERT_NE(icon, nullptr);
            EXPECT_EQ(icon->parent()->slot(), "error");
            EXPECT_EQ(icon->prop("name"), "list_alt");
        } else {
            EXPECT_EQ(picture, nullptr);
            ASSERT_NE(icon, nullptr);
            EXPECT_EQ(icon->prop("name"), expected[i].icon);
            EXPECT_EQ(icon->prop("size"), "8rem");
        }
        auto* section = on_card(card, "q-card-section");
        ASSERT_NE(section, nullptr);
        auto& label = *section->children().front();
        EXPECT_TRUE(label.has_class("text-white"));
        EXPECT_EQ(testing::style_of(label, "font-size"), expected[i].font_size);
        // The two label sizes are cut in different ways: the large one by an inline clamp at four
        // lines, the small one by a class that stops at two.
        if (expected[i].font_size == "1.5rem") EXPECT_EQ(testing::style_of(label, "-webkit-line-clamp"), "4");
        else EXPECT_TRUE(label.has_class("ellipsis-2-lines"));
    }
}

TEST_F(ContentViewTest, AResourceGoesIntoAFreshFrameWithTheNodeInItsFragment) {
    // The test relies on the record of sent scripts starting after this call: routes() below
    // expects r101 alone, without the t1 of the first build.
    build_and_connect();
    in_handler([this] { ui->navigator.open_product_node("r101"); });

    EXPECT_EQ(state.documents.product_tree.cur_id, models::Value("r101"));
    EXPECT_EQ(state.documents.product_tree.name_cur, models::Value("Что изучает физика"));
    EXPECT_TRUE(ui->views.frame_holder.visible());
    for (auto* view : {&ui->views.cards, &ui->views.picture, &ui->views.video, &ui->views.audio, &ui->views.editor})
        EXPECT_FALSE(view->visible());
    EXPECT_EQ(cards().size(), 5u) << "showing a resource only hides the cards";
    auto& shown = frame();
    EXPECT_EQ(shown.tag(), "iframe");
    // Compares the whole set of properties, so an added or a missing one fails too. The src is the
    // site's address, the node's url and then \"#/\" with the node's id.
    EXPECT_EQ(shown.props(), Json({{"src", "http://localhost:8123/resources/intro/what.html#/r101"},
                                   {"frameborder", "0"},
                                   {"scrolling", "no"},
                                   {"width", "1280"},
                                   {"height", "800"},
                                   {"id", "center_iframe"},
                                   {"referrerpolicy", "strict-origin-when-cross-origin"}}));
    EXPECT_EQ(testing::style_of(shown, "position"), "absolute");
    EXPECT_EQ(ui->tools.paint_button.prop("disable"), false);
    // The address first, then the scaling script exactly as it is.
    EXPECT_EQ(routes(), std::vector<std::string>{"\"?cur_id=r101\")"});
    ASSERT_FALSE(scripts().empty());
    EXPECT_EQ(scripts().back(), std::string(ui::scripts::resize_js));

    // The id is copied out because the next load removes the element that shown refers to. After
    // that load the reference must not be used, and looking up the old id has to find nothing.
    const int first_frame = shown.id();
    in_handler([this] { ui->navigator.open_product_node("r3"); });
    EXPECT_EQ(frame().prop("src"), "http://localhost:8123/resources/r3.html#/r3");
    EXPECT_NE(frame().id(), first_frame);
    EXPECT_EQ(page->find(first_frame), nullptr);
}

TEST_F(ContentViewTest, AFolderAfterAResourceHidesTheFrameButKeepsItAndTurnsThePaintButtonOff) {
    build_and_connect();
    // The button is put by hand into the look it has while drawing is on. Without that, the red
    // outlined look checked below could simply be the one it started with.
    in_handler([this] {
        ui->navigator.open_product_node("r111");
        ui->tools.paint_button.props({{"color", "white"}, {"outline", false}});  // as the drawing would leave it
    });
    in_handler([this] { ui->navigator.open_product_node("t2"); });

    EXPECT_FALSE(ui->views.frame_holder.visible());
    EXPECT_EQ(ui->views.frame_holder.children().size(), 1u);
    EXPECT_TRUE(ui->views.cards.visible());
    EXPECT_TRUE(cards().empty()) << "a folder without children shows an empty grid";
    EXPECT_EQ(ui->tools.paint_button.prop("color"), "red");
    EXPECT_EQ(ui->tools.paint_button.prop("outline"), true);
    // The empty grid leaves the area empty: the pen may draw there, as on a blank board.
    EXPECT_EQ(ui->tools.paint_button.prop("disable"), false);
    // Each load pauses the players.
    std::size_t pauses = 0;
    // Adds one for each script that contains a pause call, however many calls it holds. Two nodes
    // have been opened so far, r111 and t2, hence two; the count is taken before f11 is opened.
    for (const auto& code : scripts()) pauses += code.find(".pause()") != std::string::npos;
    EXPECT_EQ(pauses, 2u);
    // A folder with cards leaves nothing to draw over.
    in_handler([this] { ui->navigator.open_product_node("f11"); });
    EXPECT_EQ(cards().size(), 1u);
    EXPECT_EQ(ui->tools.paint_button.prop("disable"), true);
}

TEST_F(ContentViewTest, TheHeaderTitlesFollowTheNodeAndItsParent) {
    build_and_connect();
    struct Case {
        models::Value id;
        models::Value parent;
        models::Value current;
    };
    // The order of the rows matters: the unknown id comes right after r3, so it also shows that
    // the previous title is cleared and not left standing. A null id gives the same two nulls.
    const std::vector<Case> cases = {
        {"r111", "Измерения и приборы для измерений", "Линейка"},
        {"r101", "Введение", "Что изучает физика"},
        {"r3", nullptr, "Отдельный ресурс"},
        {"нет такого", nullptr, nullptr},
        {nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        ui->header.show_titles_of(c.id, state.documents.product_tree);
        EXPECT_EQ(ui->header.titles().parent, c.parent);
        EXPECT_EQ(ui->header.titles().current, c.current);
    }
    // Any tree: the lesson's root has no parent.
    ui->header.show_titles_of(models::Value("rootlesson"), state.documents.lesson);
    EXPECT_EQ(ui->header.titles().current, models::Value("Мой урок"));
    EXPECT_TRUE(ui->header.titles().parent.is_null());
}

TEST_F(ContentViewTest, TheHeaderShowsTheTitlesAndHidesAnEmptyParentTitle) {
    build_and_connect();
    // Reaches the labels by position: the second child of the header's first row holds the parent
    // title and then the current one. Reordering the header's layout breaks these lookups.
    auto* header_row = ui->header.header.children().front();
    auto* titles = header_row->children()[1];
    auto& parent_title = *titles->children()[0];
    auto& current_title = *titles->children()[1];
    // The page opens on t1, which is a top-level node and so has no parent to name.
    EXPECT_FALSE(parent_title.visible());
    EXPECT_EQ(current_title.text(), "Введение");

    in_handler([this] { ui->navigator.open_product_node("r111"); });
    EXPECT_TRUE(parent_title.visible());
    EXPECT_EQ(parent_title.text(), "Измерения и приборы для измерений");
    EXPECT_EQ(current_title.text(), "Линейка");

    in_handler([this] { ui->header.show_titles(models::Value(""), ui->header.titles().current); });
    EXPECT_FALSE(parent_title.visible());
}

TEST_F(ContentViewTest, TheRouteScriptCarriesTheTextAsAStringLiteral) {
    build_and_connect();
    // The address mixes both kinds of quote with a closing script tag, the characters that could
    // end a literal early.
    ui->navigator.record_address("?cur_id=a'b\"c</script>");
    const std::string code = scripts().back();
    const std::string argument = code.substr(code.rfind(")(") + 2);
    // Drops the call's closing parenthesis and parses the rest as JSON. Getting the same text back
    // proves the literal is complete, however its characters were escaped.
    EXPECT_EQ(Json::parse(argument.substr(0, argument.size() - 1)), "?cur_id=a'b\"c</script>");
}

TEST(FolderCards, ThumbnailsLieBesideTheirPages) {
    // The extension is replaced wherever it occurs, not just at the end: x.html/y.html becomes
    // x.jpg/y.jpg and a.htmlx becomes a.jpgx. A page ending in .htm has nothing to replace and
    // comes back unchanged.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"http://localhost:8123/resources/a/b.html", "http://localhost:8123/resources/a/b.jpg"},
        {"/resources/x.html/y.html", "/resources/x.jpg/y.jpg"},
        {"/resources/a.htmlx", "/resources/a.jpgx"},
        {"/resources/a.htm", "/resources/a.htm"},
        {"", ""},
    };
    for (const auto& [page, picture] : cases) EXPECT_EQ(thumbnail_address(page), picture) << page;
}

TEST(FolderCards, EachTypeHasItsIcon) {
    // The match is exact and case-sensitive: \"Lesson\" is not \"lesson\" and falls back to the
    // folder icon, as does \"build\".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"lesson", "list_alt"},
        {"table", "table_chart"},
        {"model", "extension"},
        {"obj3d", "3d_rotation"},
        {"compendium", "import_contacts"},
        {"folder", "folder_open"},
        {"build", "folder_open"},
        {"", "folder_open"},
        {"Lesson", "folder_open"},
    };
    for (const auto& [type, icon] : cases) EXPECT_EQ(type_icon(type), icon) << type;
}

}  // namespace
}  // namespace kestrova::ui
