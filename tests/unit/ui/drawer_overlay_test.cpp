/*
 * Checks which choices in the product, bookmark and lesson trees make the server send the script
 * that closes the drawer over the page. Each test raises a tree's selection event as the browser
 * would, waits for its handlers to finish and searches the scripts sent since.
 */
#include "ui/shared/page_scripts.hpp"

#include "navigation_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace kestrova::ui {
namespace {

using testing::NavigationFixture;
using toolkit::Json;

// The lesson: a folder holding a note, and a resource.
constexpr std::string_view lesson = R"({"id": "rootlesson", "label": "Мой урок", "url": null, "type": "folder",
  "parent": null, "children": [
    {"id": "les01fol", "label": "Папка", "url": null, "type": "folder", "parent": "rootlesson", "children": [
      {"id": "les02txt", "label": "Заметка", "url": "/tmp/n.t", "type": "text", "parent": "les01fol"}]},
    {"id": "les03res", "label": "Ресурс", "url": "/resources/intro/what.html", "type": "resource",
     "parent": "rootlesson"}]})";

struct DrawerOverlayTest : ::testing::Test, NavigationFixture {
    DrawerOverlayTest() {
        // The fixture's lesson is replaced before the page is built, so the lesson tree is drawn
        // from this one.
        state.documents.lesson.data->clear();
        state.documents.lesson.data->push_back(testing::parsed(lesson));
        build_and_connect();
    }

    // Whether choosing that node from the tree asks the page to close the drawer over it.
    bool closes(const toolkit::Element& tree, const Json& id) {
        // Forgets earlier messages, so a close script sent for a previous choice cannot count for
        // this one. The event's argument is a list holding the id, and the search starts once no
        // handler is running.
        socket->sent.clear();
        event(tree, "update:selected", Json::array({id}));
        EXPECT_TRUE(drive([this] { return page->events_running() == 0; }));
        settle();
        const auto sent = scripts();
        return std::find(sent.begin(), sent.end(), scripts::close_drawer_over_page_js) != sent.end();
    }
};

TEST_F(DrawerOverlayTest, AnItemChosenClosesTheDrawerOverThePageATopicOrFolderDoesNot) {
    const auto& tabs = ui->tree_tabs;
    struct Case {
        const toolkit::Element& tree;
        Json id;
        bool closes;
    };
    // Leaves with content close the drawer in each of the three trees; folders, the lesson's root
    // and an unknown id leave it open.
    for (const Case& choice : {Case{tabs.product_tree, "r101", true}, Case{tabs.product_tree, "t2", false},
                               Case{tabs.product_tree, "f21", false}, Case{tabs.product_tree, "r3", true},
                               Case{tabs.bookmark_tree, "r211", true}, Case{tabs.lesson_tree, "les01fol", false},
                               Case{tabs.lesson_tree, "les02txt", true}, Case{tabs.lesson_tree, "rootlesson", false},
                               Case{tabs.lesson_tree, "les03res", true}, Case{tabs.product_tree, "no-such", false}})
        EXPECT_EQ(closes(choice.tree, choice.id), choice.closes) << choice.id;
}

TEST_F(DrawerOverlayTest, TheSelectedNodeClickedAgainClosesItWhenThatNodeIsShownWhole) {
    // Clicking the selected node again sends null instead of an id, so the answer has to come from
    // the tree's current node, set here by hand.
    state.documents.product_tree.cur_id = models::Value("r102");
    EXPECT_TRUE(closes(ui->tree_tabs.product_tree, Json()));
    state.documents.product_tree.cur_id = models::Value("t1");
    EXPECT_FALSE(closes(ui->tree_tabs.product_tree, Json()));
    state.documents.lesson.cur_id = models::Value("les02txt");
    EXPECT_TRUE(closes(ui->tree_tabs.lesson_tree, Json()));
}

}  // namespace
}  // namespace kestrova::ui
