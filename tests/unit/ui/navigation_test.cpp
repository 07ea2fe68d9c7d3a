/*
 * Drives the navigator of a connected page through selections, the previous, next and up buttons
 * and tab switches, and checks that the current id, the tree selections, the counter and the frame
 * address agree afterwards. Handlers are coroutines: run_handler turns the loop until they end and
 * meanwhile treats state captures as `answers` says. Leaving a resource stores the answer under
 * key(id) in the map of the tab being left, and coming back to it sends a restore script. A tab
 * lives in two places, the tab bar's value and flags.current_tab; the tests set the first as a
 * browser would and let change_tab bring the second into line.
 */
#include "models/tree_lookup.hpp"

#include "log_capture.hpp"
#include "navigation_fixture.hpp"

#include <gtest/gtest.h>

namespace kestrova::ui {
namespace {

using testing::NavigationFixture;
using testing::PageAnswers;
using toolkit::Json;

struct NavigationTest : ::testing::Test, NavigationFixture {
    // Opens a node outside run_handler, so a capture asked for here would get no answer. The tests
    // use it for the first resource after a build, when there is no earlier resource page to
    // capture.
    void show(const std::string& id) {
        in_handler([this, id] { ui->navigator.open_product_node(id); });
    }
    // Puts the bar and the flag on the same tab without change_tab, so nothing is captured, no
    // tool column changes and the frame stays. It suits tests that only need the counter or the
    // buttons to look at another tree.
    void on_tab(const std::string& tab) {
        ui->tree_tabs.tab_bar.prop("modelValue", tab);
        state.flags.current_tab = tab;
    }
    // The order is previous, next, up. The values stay Json so that a prop that was not set reads
    // as null and matches neither of the two lists below.
    [[nodiscard]] std::vector<Json> disabled() const {
        return {ui->tools.previous_button.prop("disable"), ui->tools.next_button.prop("disable"),
                ui->tools.up_button.prop("disable")};
    }
};

const std::vector<Json> all_enabled = {false, false, false};
const std::vector<Json> all_disabled = {true, true, true};

TEST_F(NavigationTest, TheCounterTellsThePlaceAmongTheSiblingsOfTheTabsTree) {
    build_and_connect();
    // The item is added after the build, straight into the document, so the counter can find it
    // only by reading the document when it is asked.
    state.documents.lesson.data->front()
        .mapping()
        .find("children")
        ->list()
        .push_back(testing::parsed(
            R"({"id": "les0000001", "label": "Скорость", "url": "/resources/intro/what.html", "parent": "rootlesson"})"));
    struct Case {
        std::string tab;
        models::Value id;
        std::string counter;
    };
    // The counter is the place among the siblings and their number: r102 is the second of t1's
    // three children, and t2 stands between t1 and r3 at the top level. An id not found in the
    // tab's tree, or a null id, gives empty text.
    const std::vector<Case> cases = {
        {"t", "r102", "2 | 3"},       {"t", "r211", "1 | 1"},  // an only child
        {"t", "t2", "2 | 3"},                                  // the top level
        {"b", "r103", "3 | 3"},                                // a bookmark counts among its product siblings
        {"l", "rootlesson", "1 | 1"},                          // the lesson root
        {"l", "les0000001", "1 | 1"}, {"l", "r102", ""},       // not in the lesson tree
        {"t", "nowhere", ""},         {"t", nullptr, ""},
    };
    for (const auto& c : cases) {
        // A null id holds no text, so it is named by hand here instead of calling as_text on it.
        SCOPED_TRACE(c.tab + " " + (c.id.is_text() ? std::string(c.id.as_text()) : "null"));
        on_tab(c.tab);
        in_handler([&] { ui->counter.show(c.id); });
        EXPECT_EQ(ui->tools.counter.text(), c.counter);
        EXPECT_EQ(ui->tools.counter.text(), c.counter);
        EXPECT_EQ(disabled(), c.counter.empty() ? all_disabled : all_enabled) << "the three buttons go together";
    }
}

TEST_F(NavigationTest, TheSelectionSettersSelectAndOpenTheParentClosingNothing) {
    build_and_connect();
    in_handler([this] { ui->navigator.select_in_product_tree(models::Value("r211")); });
    EXPECT_EQ(ui->tree_tabs.product_tree.prop("selected"), "r211");
    // Only the direct parent is added: r211 lies in f21, which lies in t2, and t2 does not enter
    // the list.
    EXPECT_EQ(ui->tree_tabs.product_tree.prop("expanded"), Json::array({"t1", "f21"}));
    in_handler([this] { ui->navigator.select_in_product_tree(models::Value("r101")); });
    EXPECT_EQ(ui->tree_tabs.product_tree.prop("expanded"), Json::array({"t1", "f21"})) << "t1 was open already";

    in_handler([this] { ui->navigator.select_in_bookmarks(models::Value("r102")); });
    EXPECT_EQ(ui->tree_tabs.bookmark_tree.prop("selected"), "r102");
    in_handler([this] { ui->navigator.select_in_lesson_tree(models::Value("rootlesson")); });
    EXPECT_EQ(ui->tree_tabs.lesson_tree.prop("selected"), "rootlesson");

    in_handler([this] { ui->navigator.select_in_product_tree(models::Value()); });
    // A null value clears the selection instead of being ignored.
    EXPECT_EQ(ui->tree_tabs.product_tree.prop("selected"), Json());
    EXPECT_EQ(captures_asked(), 0u) << "setting a selection runs no handler";
}

TEST_F(NavigationTest, SelectingANodeCapturesEmptiesTheFrameLoadsAndRestores) {
    build_and_connect();
    ASSERT_TRUE(run_handler([this] { return ui->navigator.select_product(models::Value("r101")); }));
    EXPECT_EQ(captures_asked(), 0u) << "a folder was shown: nothing to ask";
    // The address ends with the node id as a fragment. The later tests search for that fragment
    // alone to tell which node the frame holds.
    EXPECT_EQ(frame_source(), "http://localhost:8123/resources/intro/what.html#/r101");
    EXPECT_EQ(state.documents.product_tree.cur_id, models::Value("r101"));
    EXPECT_EQ(state.documents.product_tree.name_cur, models::Value("Что изучает физика"));
    EXPECT_EQ(ui->tree_tabs.product_tree.prop("selected"), "r101");
    // The product and bookmark trees are kept on the same id, although the choice was made with
    // the product tab open.
    EXPECT_EQ(ui->tree_tabs.bookmark_tree.prop("selected"), "r101");
    EXPECT_EQ(ui->tools.counter.text(), "1 | 3");
    // r101 has no stored state yet, so its first opening sends no restore.
    EXPECT_TRUE(restores().empty());

    answer = "ответ: 'один'";
    const std::size_t sent_before = socket->sent.size();
    ASSERT_TRUE(run_handler([this] { return ui->navigator.select_product(models::Value("r103")); }));
    EXPECT_EQ(captures_asked(), 1u);
    // The map keeps a backslash before each single quote. The restore further down must hand the
    // page the plain quotes again, so the escaping has to be undone exactly once on the way.
    EXPECT_EQ(state.flags.resource_states.at(key("r101")), "ответ: \\'один\\'");
    EXPECT_EQ(frame_source(), "http://localhost:8123/resources/intro/quiz.html#/r103");
    // The empty frame goes out on its own before the new frame.
    std::vector<Json> frames_sent;
    // Only messages sent since the second selection are scanned, and from their element updates
    // only the children lists of the frame holder are kept.
    for (std::size_t i = sent_before; i < socket->sent.size(); ++i)
        for (const auto& element : socket->sent[i].value("elements", Json::array()))
            if (element["id"] == ui->views.frame_holder.id()) frames_sent.push_back(element["children"]);
    // If emptying and loading were merged into one update, there would be a single entry and the
    // browser would not see the empty holder. The assertion also guards front() and back() against
    // an empty list.
    ASSERT_GE(frames_sent.size(), 2u);
    EXPECT_EQ(frames_sent.front(), Json::array());
    EXPECT_EQ(frames_sent.back().size(), 1u);

    answer = "ответ 3";
    ASSERT_TRUE(run_handler([this] { return ui->navigator.select_product(models::Value("r101")); }));
    // Three openings give one restore: r101 and r103 had nothing stored when first opened, and
    // only the return to r101 finds a saved state.
    ASSERT_EQ(restores().size(), 1u);
    EXPECT_EQ(restored_text(restores().back()), "ответ: 'один'");
    EXPECT_EQ(state.flags.resource_states.at(key("r103")), "ответ 3");
}

TEST_F(NavigationTest, ClickingTheSelectedNodeCapturesAndReselectsButReloadsNothing) {
    build_and_connect();
    ASSERT_TRUE(run_handler([this] { return ui->navigator.select_product(models::Value("r102")); }));
    // The element id is remembered because the address alone could not tell a kept frame from a
    // new one loaded with the same page.
    const int frame_id = ui->views.frame_holder.children().front()->id();
    const std::size_t scripts_before = scripts().size();
    // The view cleared its selection in the browser and reported null.
    ui->tree_tabs.product_tree.store_user_value("selected", nullptr);
    // The null argument is what the tree reports when its selected node is clicked again. The
    // handler must treat it as the node still open, not as an empty selection, and put r102 back
    // in both trees.
    ASSERT_TRUE(run_handler([this] { return ui->navigator.select_product(models::Value()); }));
    EXPECT_EQ(captures_asked(), 1u);
    EXPECT_EQ(state.flags.resource_states.count(key("r102")), 1u);
    EXPECT_EQ(ui->tree_tabs.product_tree.prop("selected"), "r102");
    EXPECT_EQ(ui->tree_tabs.bookmark_tree.prop("selected"), "r102");
    EXPECT_EQ(ui->views.frame_holder.children().front()->id(), frame_id) << "the same frame";
    EXPECT_EQ(scripts().size(), scripts_before + 1) << "only the capture was sent: no load, no restore";
}

TEST_F(NavigationTest, NextAndPreviousStayAmongTheSiblings) {
    build_and_connect();
    show("r101");
    struct Step {
        const char* button;
        std::string lands_on;
        std::string counter;
    };
    // The steps run in order on one page, each starting where the one before ended, so a row
    // cannot be moved or removed alone.
    const std::vector<Step> steps = {
        {"previous", "r101", "1 | 3"},  // the first: nothing
        {"next", "r102", "2 | 3"},     {"next", "r103", "3 | 3"},
        {"next", "r103", "3 | 3"},  // the last: no wrap, not on into t2
        {"previous", "r102", "2 | 3"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.button) + " to " + step.lands_on);
        const std::size_t asked = captures_asked();
        // Worked out before the handler runs, since the handler changes cur_id. The first step
        // expects r101 while r101 is current, so no capture may be added; the second expects r102,
        // so exactly one is.
        const bool moves = step.lands_on != models::text_of(state.documents.product_tree.cur_id);
        ASSERT_TRUE(run_handler([this, &step] {
            return std::string(step.button) == "next" ? ui->navigator.next() : ui->navigator.previous();
        }));
        EXPECT_EQ(state.documents.product_tree.cur_id, models::Value(step.lands_on));
        EXPECT_EQ(ui->tools.counter.text(), step.counter);
        EXPECT_EQ(ui->tree_tabs.product_tree.prop("selected"), step.lands_on);
        EXPECT_NE(frame_source().find("#/" + step.lands_on), std::string::npos);
        EXPECT_EQ(captures_asked(), asked + (moves ? 1 : 0)) << "a move that goes nowhere asks nothing";
    }
}

TEST_F(NavigationTest, TheFirstAndLastEventsOfTheButtonsGoToTheEndsOfTheSiblings) {
    build_and_connect();
    show("r102");
    struct Step {
        const toolkit::Element* button;
        const char* event;
        std::string lands_on;
        std::string counter;
    };
    const std::vector<Step> steps = {
        {&ui->tools.previous_button, "first", "r101", "1 | 3"},
        {&ui->tools.previous_button, "first", "r101", "1 | 3"},  // already there: nothing
        {&ui->tools.next_button, "last", "r103", "3 | 3"},
        {&ui->tools.next_button, "last", "r103", "3 | 3"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.event) + " to " + step.lands_on);
        const std::size_t asked = captures_asked();
        const bool moves = step.lands_on != models::text_of(state.documents.product_tree.cur_id);
        // The event goes in as if from the browser, so there is no coroutine to wait for; the
        // frame address is watched instead.
        event(*step.button, step.event);
        ASSERT_TRUE(drive([&] { return frame_source().find("#/" + step.lands_on) != std::string::npos; }));
        // When the node is already at the end, the condition above holds from the start. These
        // further turns of the loop give an unwanted move or capture the chance to show before the
        // checks.
        settle();
        EXPECT_EQ(state.documents.product_tree.cur_id, models::Value(step.lands_on));
        EXPECT_EQ(ui->tools.counter.text(), step.counter);
        EXPECT_EQ(captures_asked(), asked + (moves ? 1 : 0)) << "the state is captured as for the buttons";
    }
}

TEST_F(NavigationTest, UpShowsTheParentsCardsAndStopsAtTheTop) {
    build_and_connect();
    show("r211");
    EXPECT_EQ(ui->tools.counter.text(), "1 | 1");
    // The buttons stay enabled for an only child: they depend on the node having a place in the
    // tree, not on there being somewhere to go.
    EXPECT_EQ(disabled(), all_enabled);
    ASSERT_TRUE(run_handler([this] { return ui->navigator.next(); }));
    EXPECT_EQ(state.documents.product_tree.cur_id, models::Value("r211")) << "an only child has no next";

    ASSERT_TRUE(run_handler([this] { return ui->navigator.up(); }));
    EXPECT_EQ(state.documents.product_tree.cur_id, models::Value("f21"));
    EXPECT_EQ(state.documents.product_tree.name_cur, models::Value("Диффузия"));
    EXPECT_TRUE(ui->views.cards.visible());
    // The one card is r211, the only child of f21.
    EXPECT_EQ(ui->views.cards.children().size(), 1u);
    // f21 is the first of t2's two children; one step further up, t2 is the second of the three
    // top-level nodes.
    EXPECT_EQ(ui->tools.counter.text(), "1 | 2");
    ASSERT_TRUE(run_handler([this] { return ui->navigator.up(); }));
    EXPECT_EQ(state.documents.product_tree.cur_id, models::Value("t2"));
    EXPECT_EQ(ui->tools.counter.text(), "2 | 3");
    // Comparing the number of messages shows that the last step up is silent: not even an update
    // with unchanged values goes to the browser.
    const std::size_t sent = socket->sent.size();
    ASSERT_TRUE(run_handler([this] { return ui->navigator.up(); }));
    EXPECT_EQ(state.documents.product_tree.cur_id, models::Value("t2")) << "a top-level node has nothing above";
    EXPECT_EQ(socket->sent.size(), sent);
}

TEST_F(NavigationTest, OnTheLessonTabTheButtonsMoveInTheLessonTree) {
    build_and_connect();
    auto& children = state.documents.lesson.data->front().mapping().find("children")->list();
    // The items have a null url, so moving between them loads no page, and the test follows the
    // lesson's current id and the counter instead.
    for (const char* id : {"les0000001", "les0000002"})
        children.push_back(testing::parsed(std::string(R"({"id": ")") + id +
                                           R"(", "label": "Пункт", "url": null, "parent": "rootlesson"})"));
    show("r102");
    on_tab("l");
    // No lesson item has been opened, so the starting point for next() is set by hand.
    state.documents.lesson.cur_id = models::Value("les0000001");
    ASSERT_TRUE(run_handler([this] { return ui->navigator.next(); }));
    EXPECT_EQ(state.documents.lesson.cur_id, models::Value("les0000002"));
    EXPECT_EQ(ui->tools.counter.text(), "2 | 2");
    EXPECT_EQ(state.documents.product_tree.cur_id, models::Value("r102")) << "the product tree stays where it was";
    ASSERT_TRUE(run_handler([this] { return ui->navigator.up(); }));
    EXPECT_EQ(state.documents.lesson.cur_id, models::Value("rootlesson"));
    ASSERT_TRUE(run_handler([this] { return ui->navigator.up(); }));
    EXPECT_EQ(state.documents.lesson.cur_id, models::Value("rootlesson")) << "the lesson root has nothing above";
    // Moving in the lesson tree stays on its own tab, unlike the bookmarks tab, where the same
    // buttons switch to the product tab.
    EXPECT_EQ(ui->tree_tabs.tab_bar.prop("modelValue"), "l");
}

// On the bookmarks tab a button switches to the product tab; the switch and the move
// run side by side and end on the same node, whether the page answers or not.
struct BookmarksTabCase {
    const char* button;
    PageAnswers answers;
    std::string lands_on;
    std::string counter;
};

// GoogleTest finds this function through the parameter's namespace and uses it to name the case in
// its output; otherwise it would print the bytes of the struct. A failing page and a silent one
// read the same here.
void PrintTo(const BookmarksTabCase& c, std::ostream* out) {
    *out << c.button << " to " << c.lands_on
         << (c.answers == PageAnswers::with_state ? "" : ", the page not answering");
}

// The base already is a ::testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
struct BookmarksTabTest : NavigationTest, ::testing::WithParamInterface<BookmarksTabCase> {};

TEST_P(BookmarksTabTest, TheButtonAndTheSwitchEndOnTheSameNodeOnTheProductTab) {
    const auto& c = GetParam();
    // Set before the first capture can be asked for, so that the selection, the switch and the
    // move of one case all meet the same kind of page.
    answers = c.answers;
    build_and_connect();
    ui->tree_tabs.tab_bar.prop("modelValue", "b");
    ASSERT_TRUE(run_handler([this] { return ui->navigator.change_tab("b"); }));
    // Stored as if the user had clicked the bookmark in the browser; setting the value runs no
    // handler, so the selection handler is called next.
    ui->tree_tabs.bookmark_tree.store_user_value("selected", "r102");
    ASSERT_TRUE(run_handler([this] { return ui->navigator.select_product(models::Value("r102")); }));
    ASSERT_EQ(state.flags.current_tab, "b");

    const std::string button = c.button;
    // The button name is captured by value because the handler is copied into a coroutine of its
    // own.
    ASSERT_TRUE(run_handler([this, button] {
        return button == "next"       ? ui->navigator.next()
               : button == "previous" ? ui->navigator.previous()
                                      : ui->navigator.up();
    }));
    // run_handler waited for the button's handler alone, while the tab switch is a separate task.
    // Its flag shows when it is done, which must come within drive's five seconds even if the page
    // does not answer.
    ASSERT_TRUE(drive([this] { return state.flags.current_tab == "t"; }));
    settle();
    EXPECT_EQ(ui->tree_tabs.tab_bar.prop("modelValue"), "t");
    EXPECT_EQ(state.documents.product_tree.cur_id, models::Value(c.lands_on));
    EXPECT_EQ(ui->tree_tabs.product_tree.prop("selected"), c.lands_on);
    EXPECT_EQ(ui->tools.counter.text(), c.counter);
    EXPECT_TRUE(ui->tool_columns.product.column.visible());
    EXPECT_FALSE(ui->tool_columns.bookmarks.column.visible());
    // t1, reached by going up from r102, is a folder: it shows cards and has no frame address to
    // compare.
    if (c.lands_on != "t1") {
        EXPECT_NE(frame_source().find("#/" + c.lands_on), std::string::npos);
    } else {
        EXPECT_TRUE(ui->views.cards.visible());
    }
    // A state can be stored only if the page gave one. For a failing or silent page the test makes
    // no claim about the map, only about where the move ends.
    if (c.answers == PageAnswers::with_state) {
        EXPECT_EQ(state.flags.resource_states.count(key("r102")), 1u);
    }
}

// Each case starts on r102, the middle one of t1's three children, so both next and previous have
// a neighbour to move to. The silent and failing rows expect the same landing places as the
// answering ones.
INSTANTIATE_TEST_SUITE_P(Buttons, BookmarksTabTest,
                         ::testing::Values(BookmarksTabCase{"next", PageAnswers::with_state, "r103", "3 | 3"},
                                           BookmarksTabCase{"previous", PageAnswers::with_state, "r101", "1 | 3"},
                                           BookmarksTabCase{"up", PageAnswers::with_state, "t1", "1 | 3"},
                                           BookmarksTabCase{"next", PageAnswers::never, "r103", "3 | 3"},
                                           BookmarksTabCase{"up", PageAnswers::with_failure, "t1", "1 | 3"}));

TEST_F(NavigationTest, TheTabSwitchCapturesIntoTheMapOfTheTabBeingLeft) {
    build_and_connect();
    state.documents.lesson.data->front()
        .mapping()
        .find("children")
        ->list()
        .push_back(testing::parsed(
            R"({"id": "les0000001", "label": "Скорость", "url": "/resources/intro/what.html", "parent": "rootlesson"})"));
    show("r102");

    // To the lesson tab: the product page is left.
    answer = "продукт";
    ui->tree_tabs.tab_bar.prop("modelValue", "l");
    // The capture has to use the tab still held in flags.current_tab, because the bar already
    // shows the new one.
    ASSERT_TRUE(run_handler([this] { return ui->navigator.change_tab("l"); }));
    EXPECT_EQ(state.flags.resource_states.at(key("r102")), "продукт");
    EXPECT_EQ(state.flags.current_tab, "l");
    EXPECT_TRUE(ui->tool_columns.lesson.column.visible());
    EXPECT_FALSE(ui->tool_columns.product.column.visible());
    EXPECT_EQ(frame_source(), "") << "nothing selected in the lesson: the frame stays empty";

    // A lesson item shown in the frame, as the lesson viewer shows it; back to "t".
    state.documents.lesson.cur_id = models::Value("les0000001");
    // The item's page is the same file that r101 uses. The two states stay apart because the key
    // is made from the node id, not from the url.
    in_handler([this] { ui->views.show_frame("http://localhost:8123/resources/intro/what.html", "les0000001"); });
    answer = "урок";
    ui->tree_tabs.tab_bar.prop("modelValue", "t");
    ASSERT_TRUE(run_handler([this] { return ui->navigator.change_tab("t"); }));
    // Both maps use the same key form, so choosing the right map is what separates lesson states
    // from product states.
    EXPECT_EQ(state.flags.lesson_states.at(key("les0000001")), "урок");
    EXPECT_EQ(state.flags.resource_states.at(key("r102")), "продукт") << "the product state stands";
    EXPECT_EQ(state.flags.current_tab, "t");
    EXPECT_EQ(frame_source(), "http://localhost:8123/resources/intro/measure.html#/r102");
    // r102 had no stored state when first opened, so the only restore is the one sent on returning
    // to the product tab.
    ASSERT_EQ(restores().size(), 1u);
    EXPECT_EQ(restored_text(restores().back()), "продукт");
}

// The flags outlive the page: a page built after one left on the lesson tab shows the
// product tab, and what it shows there is captured as a product page's state.
TEST_F(NavigationTest, APageBuiltAfterTheLessonTabStartsOnTheProductTab) {
    // Set before the build, as a page left on the lesson tab would leave it; the build itself has
    // to bring the flag back to the tab that its bar shows.
    state.flags.current_tab = "l";
    build_and_connect();
    EXPECT_EQ(state.flags.current_tab, "t");
    EXPECT_EQ(ui->tree_tabs.tab_bar.prop("modelValue"), "t");
    show("r102");
    answer = "продукт";
    ui->tree_tabs.tab_bar.prop("modelValue", "b");
    ASSERT_TRUE(run_handler([this] { return ui->navigator.change_tab("b"); }));
    // With the flag still on "l", this capture would have gone into lesson_states, which is why
    // that map is checked to be empty.
    EXPECT_EQ(state.flags.resource_states.count(key("r102")), 1u);
    EXPECT_TRUE(state.flags.lesson_states.empty());
}

TEST_F(NavigationTest, TheBookmarksTabWithNothingSelectedLoadsNothing) {
    build_and_connect();
    show("r103");
    ui->tree_tabs.tab_bar.prop("modelValue", "b");
    ASSERT_TRUE(run_handler([this] { return ui->navigator.change_tab("b"); }));
    EXPECT_EQ(state.flags.current_tab, "b");
    // show() opened r103 but the bookmark tree has no selection of its own here, so the frame is
    // emptied and nothing is loaded in its place.
    EXPECT_EQ(frame_source(), "");
    EXPECT_EQ(ui->tools.counter.text(), "3 | 3") << "the counter keeps its last text";
    EXPECT_TRUE(ui->tool_columns.bookmarks.column.visible());
    EXPECT_FALSE(ui->tool_columns.product.column.visible());
    EXPECT_FALSE(ui->tool_columns.lesson.column.visible());
}

TEST_F(NavigationTest, AFailingSwitchIsLoggedWithItsTextAloneAndKeepsTheTabItLeft) {
    build_and_connect();
    show("r101");
    // A number is not a valid node id. It makes the switch fail midway, when it reads the
    // selection of the tab it is going to.
    ui->tree_tabs.bookmark_tree.store_user_value("selected", 5);
    test::LogCapture log;
    ui->tree_tabs.tab_bar.prop("modelValue", "b");
    // The handler still ends normally: the failure is caught and logged inside change_tab and does
    // not reach the caller.
    ASSERT_TRUE(run_handler([this] { return ui->navigator.change_tab("b"); }));
    // The flag moves only when a switch succeeds, so after a failure a later capture still goes to
    // the map of the tab that was left.
    EXPECT_EQ(state.flags.current_tab, "t");
    EXPECT_TRUE(ui->tool_columns.bookmarks.column.visible()) << "the tool columns had changed already";
    EXPECT_EQ(log.lines(), std::vector<std::string>{"error выбран узел с идентификатором, который не текст: 5"});
}

TEST_F(NavigationTest, AButtonOnTheBookmarksTabStartsTheSwitchAsATaskOfItsOwn) {
    build_and_connect();
    show("r101");
    on_tab("b");
    // set_tab is called from a plain handler and gives nothing to wait for. The bar changes at
    // once, the flag only when the task behind it has finished.
    in_handler([this] { ui->navigator.set_tab("t"); });
    EXPECT_EQ(ui->tree_tabs.tab_bar.prop("modelValue"), "t");
    ASSERT_TRUE(drive([this] { return state.flags.current_tab == "t"; }));
    // The first switch must be over before this call; then the same tab again is no change, and a
    // timer left pending would mean that a second switch had been started.
    in_handler([this] { ui->navigator.set_tab("t"); });
    EXPECT_EQ(ui->page.pending_timers(), 0u) << "no change, no switch";
}

}  // namespace
}  // namespace kestrova::ui
