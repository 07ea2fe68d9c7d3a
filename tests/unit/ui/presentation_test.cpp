/*
 * Checks full screen, the side drawer, the picture's own full screen and the zoom on a main page
 * joined to a recording socket. Toggles are called inside a handler, and their effect is read in
 * three places: the element tree, the flags in the shared state, and the scripts and body styles
 * sent to the page. The starting node is chosen before the build, since it decides whether the
 * frame or the cards are shown. The flags outlive a page, while drawer and zoom are set up anew by
 * each build.
 */
#include "ui/shared/page_scripts.hpp"

#include "main_page_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::ui {
namespace {

using testing::MainPageFixture;
using toolkit::Json;

// A topic with a resource and a folder: the first shows the frame, the other cards.
constexpr std::string_view tree = R"([
  {"id": "t1", "label": "Введение", "url": null, "type": "folder", "parent": null, "children": [
    {"id": "r1", "label": "Что изучает физика", "url": "/resources/intro/what.html", "type": "lesson", "parent": "t1"}]}
])";

struct PresentationTest : ::testing::Test, MainPageFixture {
    PresentationTest() : MainPageFixture(tree) {
        // Stands in for the real window and notes each request in order, so a missing, repeated or
        // reversed call shows in the list.
        state.run.set_window_full_screen = [this](bool on) { window_calls.push_back(on); };
    }

    // To be called before the build; without it the page opens on the topic and shows cards
    // instead of the frame.
    void show_resource() { state.documents.product_tree.cur_id = models::Value("r1"); }

    [[nodiscard]] bool ran(std::string_view script) const {
        // Compares whole scripts, not parts of them, among those sent since the messages were last
        // cleared.
        const auto sent = scripts();
        return std::find(sent.begin(), sent.end(), script) != sent.end();
    }
    [[nodiscard]] std::size_t times_ran(std::string_view script) const {
        const auto sent = scripts();
        return static_cast<std::size_t>(std::count(sent.begin(), sent.end(), script));
    }
    // The body style the page sent last.
    [[nodiscard]] std::string body_style() const {
        // Later messages overwrite earlier ones, and page messages without a body part are passed
        // over. The result is empty if no body style was sent since the last clearing.
        std::string style;
        for (const Json& message : socket->of_type("page"))
            if (message.contains("body")) style = message["body"]["style"].get<std::string>();
        return style;
    }
    [[nodiscard]] bool drawer_open() const { return ui->tree_tabs.drawer.prop("modelValue") == true; }

    // Lets the delayed re-scaling run, if one was set.
    void wait_for_rescale() {
        // The result is not looked at: a timer that never ends shows up in the count the caller
        // checks next. Settling afterwards lets the script the timer started reach the socket.
        toolkit::testing::run_until(loop, [this] { return page->pending_timers() == 0; });
        settle();
    }

    std::vector<bool> window_calls;
};

TEST_F(PresentationTest, FullScreenHidesTheChromeAndTheSecondPressBringsItBack) {
    show_resource();
    build_and_connect();
    ASSERT_TRUE(ui->views.frame_holder.visible());
    const std::string normal = body_style();

    in_handler([this] { ui->presentation.toggle_full_screen(); });
    EXPECT_TRUE(state.flags.full_screen);
    // One request so far; the second press must add false after it, giving true, false.
    EXPECT_EQ(window_calls, std::vector<bool>{true});
    EXPECT_FALSE(ui->header.header.visible());
    EXPECT_FALSE(drawer_open());
    EXPECT_FALSE(ui->tool_columns.holder.visible());
    EXPECT_FALSE(ui->drawer_toggle.corner.visible());
    EXPECT_TRUE(ran(scripts::full_on_js));
    const std::string full = body_style();
    // The backdrop gradient and the left padding belong to the normal view only, but the centring
    // has to survive, so the style is changed in parts and not emptied.
    EXPECT_EQ(full.find("linear-gradient"), std::string::npos) << full;
    EXPECT_EQ(full.find("padding-left"), std::string::npos) << full;
    EXPECT_NE(full.find("justify-content: center"), std::string::npos) << "the column layout stays: " << full;
    EXPECT_TRUE(state.flags.drawer_shown) << "full screen leaves the drawer flag alone";

    EXPECT_FALSE(ran(ui::scripts::resize_js)) << "the frame is scaled again only half a second later";
    wait_for_rescale();
    EXPECT_EQ(times_ran(ui::scripts::resize_js), 1U);

    // Starts the count again, so the single re-scaling expected at the end is the one from leaving
    // full screen.
    socket->sent.clear();
    in_handler([this] { ui->presentation.toggle_full_screen(); });
    EXPECT_FALSE(state.flags.full_screen);
    EXPECT_EQ(window_calls, (std::vector<bool>{true, false}));
    EXPECT_TRUE(ui->header.header.visible());
    EXPECT_TRUE(drawer_open());
    EXPECT_TRUE(ui->tool_columns.holder.visible());
    EXPECT_TRUE(ui->drawer_toggle.corner.visible());
    EXPECT_TRUE(ran(scripts::full_off_js));
    EXPECT_NE(body_style().find("linear-gradient"), std::string::npos);
    EXPECT_NE(body_style().find("padding-left: 40px"), std::string::npos);
    wait_for_rescale();
    // Leaving full screen changes the room for the frame as well, so it needs a re-scaling of its
    // own.
    EXPECT_EQ(times_ran(ui::scripts::resize_js), 1U);
}

TEST_F(PresentationTest, TheBackdropGoesBeforeTheResourceColourIsPutOn) {
    show_resource();
    build_and_connect();
    in_handler([this] { ui->presentation.toggle_full_screen(); });
    // Holds the place of the first body message and of the last colour script in the order of
    // sending. With the body at 3 and the script at 5 the test passes; the other way round the
    // style change would come after the colour.
    std::optional<std::size_t> backdrop_off;
    std::optional<std::size_t> colour_on;
    for (std::size_t i = 0; i < socket->sent.size(); ++i) {
        const Json& message = socket->sent[i];
        if (message["type"] == "page" && message.contains("body") && !backdrop_off) backdrop_off = i;
        if (message["type"] == "js" && message["code"] == scripts::full_on_js) colour_on = i;
    }
    // Both must have been found before they are dereferenced below.
    ASSERT_TRUE(backdrop_off && colour_on);
    EXPECT_LT(*backdrop_off, *colour_on) << "removing the background shorthand would wipe the colour";
}

TEST_F(PresentationTest, FullScreenOverACardGridScalesNothing) {
    build_and_connect();  // the topic: its cards
    ASSERT_FALSE(ui->views.frame_holder.visible());
    in_handler([this] { ui->presentation.toggle_full_screen(); });
    EXPECT_FALSE(ui->header.header.visible());
    // No timer waiting means no re-scaling is on its way either, so the script check after it
    // holds without a wait.
    EXPECT_EQ(page->pending_timers(), 0U);
    EXPECT_FALSE(ran(ui::scripts::resize_js));
}

TEST_F(PresentationTest, WithoutAWindowOnlyThePageGoesFullScreen) {
    // Replaces the recorder put in by the constructor. The press must then skip the window call
    // and still do everything on the page.
    state.run.set_window_full_screen = nullptr;
    show_resource();
    build_and_connect();
    in_handler([this] { ui->presentation.toggle_full_screen(); });
    EXPECT_TRUE(state.flags.full_screen);
    EXPECT_TRUE(ran(scripts::full_on_js));
    EXPECT_FALSE(ui->header.header.visible());
}

TEST_F(PresentationTest, AHiddenDrawerStaysHiddenThroughFullScreen) {
    show_resource();
    build_and_connect();
    in_handler([this] { ui->presentation.toggle_drawer(); });
    EXPECT_FALSE(state.flags.drawer_shown);
    EXPECT_FALSE(drawer_open());
    EXPECT_FALSE(ui->tool_columns.holder.visible());
    wait_for_rescale();
    // The toggle changes the width left for the frame, which is why it scales again just as full
    // screen does.
    EXPECT_EQ(times_ran(ui::scripts::resize_js), 1U) << "the toggle scales again, half a second later";

    // In and out again. Leaving must restore what the drawer flag says, here hidden, while the
    // header and the corner toggle come back in any case.
    in_handler([this] { ui->presentation.toggle_full_screen(); });
    in_handler([this] { ui->presentation.toggle_full_screen(); });
    EXPECT_FALSE(drawer_open());
    EXPECT_FALSE(ui->tool_columns.holder.visible());
    EXPECT_TRUE(ui->drawer_toggle.corner.visible());
    EXPECT_TRUE(ui->header.header.visible());

    in_handler([this] { ui->presentation.toggle_drawer(); });
    EXPECT_TRUE(state.flags.drawer_shown);
    EXPECT_TRUE(drawer_open());
    EXPECT_TRUE(ui->tool_columns.holder.visible());
}

TEST_F(PresentationTest, TheDrawerFlagAndToolColumnsFollowWhatThePageDoesWithTheDrawer) {
    show_resource();
    // Built and connected in two steps, without the page's report that its drawer is open, so the
    // state before that report can be seen.
    build();
    connect();
    EXPECT_FALSE(state.flags.drawer_shown) << "closed, as over a narrow page, until the page opens it";
    EXPECT_FALSE(ui->tool_columns.holder.visible());

    page_opens_drawer(true);  // beside the frame, as the page starts
    EXPECT_TRUE(state.flags.drawer_shown);
    EXPECT_TRUE(ui->tool_columns.holder.visible());

    page_opens_drawer(false);  // the window narrowed, or the backdrop was clicked
    // The flag follows the page's report, not only the toggle; with a stale flag the next press
    // would try to close a drawer that is already closed.
    EXPECT_FALSE(state.flags.drawer_shown);
    EXPECT_FALSE(ui->tool_columns.holder.visible());

    // The first press of the toggle then opens it.
    in_handler([this] { ui->presentation.toggle_drawer(); });
    EXPECT_TRUE(drawer_open());
    EXPECT_TRUE(state.flags.drawer_shown);
    EXPECT_TRUE(ui->tool_columns.holder.visible());
}

TEST_F(PresentationTest, AfterANewBuildTheFirstToggleHidesTheDrawerTheBuildShowed) {
    show_resource();
    build_and_connect();
    in_handler([this] { ui->presentation.toggle_drawer(); });
    ASSERT_FALSE(state.flags.drawer_shown);

    // A new page and socket over the same state, as after a reload: the flag still says hidden
    // from the old page, but the new build shows the drawer.
    page = std::make_shared<toolkit::Page>(loop, "main2");
    socket = std::make_shared<toolkit::testing::RecordingSocket>();
    build_and_connect();
    ASSERT_TRUE(drawer_open());
    // Had the toggle worked from the old flag, this press would have tried to open an open drawer.
    in_handler([this] { ui->presentation.toggle_drawer(); });
    EXPECT_FALSE(drawer_open());
    EXPECT_FALSE(ui->tool_columns.holder.visible());
    EXPECT_FALSE(state.flags.drawer_shown);
}

TEST_F(PresentationTest, InFullScreenTheDrawerThePageOpensAgainIsClosed) {
    show_resource();
    build_and_connect();
    in_handler([this] { ui->presentation.toggle_full_screen(); });
    ASSERT_FALSE(drawer_open());

    // The window grew past the width for the drawer beside the frame.
    page_opens_drawer(true);
    // The page's report is answered by closing the drawer again, yet the flag records it as shown,
    // so the wish is kept until full screen ends.
    EXPECT_FALSE(drawer_open());
    EXPECT_FALSE(ui->tool_columns.holder.visible());
    EXPECT_TRUE(state.flags.drawer_shown) << "what full screen gives back";

    in_handler([this] { ui->presentation.toggle_full_screen(); });
    EXPECT_TRUE(drawer_open());
    EXPECT_TRUE(ui->tool_columns.holder.visible());
}

TEST_F(PresentationTest, ThePictureFlagChangesOnlyThroughItsButton) {
    build_and_connect();
    // The flag is flipped by the press alone and hears nothing of the browser's own state, so each
    // press picks its script from the flag: enter, leave, enter.
    in_handler([this] { ui->presentation.toggle_picture_full_screen(); });
    EXPECT_TRUE(state.flags.picture_full_screen);
    EXPECT_EQ(scripts().back(), scripts::picture_full_screen_js);

    // Escape left the picture's full screen behind the system's back: the next press
    // only clears the flag, and the one after that enters again.
    in_handler([this] { ui->presentation.toggle_picture_full_screen(); });
    EXPECT_FALSE(state.flags.picture_full_screen);
    EXPECT_EQ(scripts().back(), scripts::full_off_js);
    in_handler([this] { ui->presentation.toggle_picture_full_screen(); });
    EXPECT_EQ(scripts().back(), scripts::picture_full_screen_js);
}

TEST_F(PresentationTest, TheZoomSetsThePictureWidthWithinTheSliderRange) {
    build_and_connect();
    EXPECT_EQ(testing::style_of(ui->views.picture, "width"), "800px");
    EXPECT_EQ(ui->zoom_row.slider.prop("modelValue"), 800);
    // Values are held between 100 and 1200 and lose their fraction: 5000 gives 1200, -3 gives 100,
    // and 640.7 gives 640, not 641. The limits have to come before the conversion to a whole
    // number, because 1e300 fits no integer type. The order of the rows matters at the end: the
    // text "900" is ignored, so the width stays at the 640 of the row before.
    for (const auto& [value, width] : std::vector<std::pair<Json, const char*>>{{1200, "1200px"},
                                                                                {800, "800px"},
                                                                                {100, "100px"},
                                                                                {5000, "1200px"},
                                                                                {-3, "100px"},
                                                                                {1e300, "1200px"},
                                                                                {-1e300, "100px"},
                                                                                {640.7, "640px"},
                                                                                {"900", "640px"}}) {
        // The new value travels as the first item of the event's argument list, not bare.
        event(ui->zoom_row.slider, "update:modelValue", Json::array({value}));
        settle();
        EXPECT_EQ(testing::style_of(ui->views.picture, "width"), width) << value;
    }

    // A new build starts at 800 again; the flags of the process stay.
    state.flags.full_screen = true;
    page = std::make_shared<toolkit::Page>(loop, "main2");
    build();
    // The last zoom was 640, so 800 here shows that the width belongs to the page and is not
    // carried over by the state.
    EXPECT_EQ(testing::style_of(ui->views.picture, "width"), "800px");
    EXPECT_TRUE(state.flags.full_screen);
}

}  // namespace
}  // namespace kestrova::ui
