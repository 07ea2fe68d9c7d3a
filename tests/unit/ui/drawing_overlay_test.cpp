/*
 * Checks drawing over the page: the pen's settings, the overlay that carries the canvas, the
 * button that turns it on and the views that allow it. User actions are raised as element events,
 * and each helper waits for the page to settle before the test looks. Results are read twice, from
 * the controls on the server and from the scripts sent to the browser, because the two must agree.
 * The drawing itself lives in the browser's canvas, so the tests tell that it is kept by the
 * absence of any script that clears it.
 */
#include "ui/drawing/pen.hpp"
#include "ui/shared/page_scripts.hpp"

#include "main_page_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::ui {
namespace {

using testing::MainPageFixture;
using toolkit::Element;
using toolkit::Json;

// The settings a drawing script was sent with.
struct Pen {
    std::string color;
    std::string tool;
    int width = 0;
    // Compares all three fields, so a test can check a pen, or a whole list of them, in one
    // expectation.
    bool operator==(const Pen&) const = default;
};

// gtest uses this to print a pen when a check fails, as in \"red brush 5\".
std::ostream& operator<<(std::ostream& out, const Pen& pen) {
    return out << pen.color << " " << pen.tool << " " << pen.width;
}

struct DrawingOverlayTest : ::testing::Test, MainPageFixture {
    // The page starts on resource r1, a view the pen may draw over. On a folder's cards the paint
    // button would be disabled and the overlay could not be turned on.
    DrawingOverlayTest() : MainPageFixture(testing::two_resources_product) { state.documents.product_tree.cur_id = models::Value("r1"); }

    // The pens of the drawing scripts sent so far, read back as the page reads the
    // call's arguments: a JSON list.
    [[nodiscard]] std::vector<Pen> pens() const {
        // A pen is sent as the drawing function in parentheses followed by its call. This prefix
        // picks those scripts out from the others, such as scaling or clearing.
        const std::string head = "(" + std::string(scripts::drawing_js) + ")(";
        std::vector<Pen> out;
        for (const std::string& code : scripts()) {
            if (code.rfind(head, 0) != 0) continue;
            // Takes the text after the prefix without the closing parenthesis and puts brackets
            // around it. The arguments \"red\", \"brush\", 5 become a three-item JSON list, and a
            // badly quoted colour makes the parse throw, which fails the test.
            const Json args = Json::parse("[" + code.substr(head.size(), code.size() - head.size() - 1) + "]");
            out.push_back({args.at(0).get<std::string>(), args.at(1).get<std::string>(), args.at(2).get<int>()});
        }
        return out;
    }
    [[nodiscard]] Pen settings() const {
        // Qualified because plain Pen means the test's own struct here. Copying into that struct
        // lets the settings be compared with a pen read back from a script.
        const ui::Pen& pen = ui->drawing.pen();
        return {pen.color, pen.tool, pen.width};
    }
    [[nodiscard]] Element& canvas() const { return ui->views.drawing_layer.canvas; }

    // A button of the colour panel by its icon and colour.
    [[nodiscard]] Element& panel_button(std::string_view icon, std::string_view color) const {
        for (Element* element : testing::descendants(ui->drawing.panel))
            if (element->tag() == "q-btn" && element->prop("icon") == Json(icon) &&
                element->prop("color") == Json(color))
                return *element;
        throw std::runtime_error("no button " + std::string(icon));
    }
    [[nodiscard]] Element& picker() const {
        for (Element* element : testing::descendants(ui->drawing.color_button))
            if (element->tag() == "q-color") return *element;
        // Throws when nothing matches, since a reference has to be returned; gtest reports the
        // exception as a failure of the running test.
        throw std::runtime_error("no colour picker");
    }

    void click(const Element& element) {
        // Settling after the event lets the handler finish and its messages go out, so a test can
        // read state and scripts right after the click.
        event(element, "click");
        settle();
    }
    void turn_knob(Json value) {
        // The browser passes an event's arguments as a list, so the value is wrapped in one.
        event(ui->drawing.width_knob, "update:modelValue", Json::array({std::move(value)}));
        settle();
    }
    void pick(Json value) {
        event(picker(), "change", Json::array({std::move(value)}));
        settle();
    }
    // A swatch or the eraser, as the user clicks it.
    void choose(std::string_view value) {
        // The eraser and the white swatch are both white buttons and differ only by icon. The
        // other swatches share the circle icon and differ by colour, so the lookup needs both.
        if (value == "eraser") click(panel_button("highlight_off", "white"));
        else if (value == "white") click(panel_button("radio_button_unchecked", "white"));
        else click(panel_button("circle", value));
    }
    [[nodiscard]] std::optional<std::string> color_button_background() const {
        return testing::style_of(ui->drawing.color_button, "background-color");
    }

    [[nodiscard]] static bool outlined(const Element& button) {
        // This is not simply the opposite of filled(): each asks for the property and the class
        // together, so a button that changed only one of the two satisfies neither.
        return button.prop("outline") == true && button.has_class("bg-white");
    }
    [[nodiscard]] static bool filled(const Element& button) {
        return button.prop("outline") == false && !button.has_class("bg-white");
    }
    static models::Value lesson_item(const std::string& id, const std::string& type, const std::string& url) {
        // The item is written out as JSON text and parsed again because the lesson holds
        // models::Value, a different type from the toolkit's Json.
        return testing::parsed(
            Json({{"id", id}, {"label", "«" + id + "»"}, {"url", url}, {"type", type}, {"parent", "rootlesson"}})
                .dump());
    }
    // The lesson root with these children, in memory.
    void lesson_of(std::vector<models::Value> children) {
        models::List list;
        for (auto& child : children) list.push_back(std::move(child));
        // Replaces all children of the lesson's first node and keeps the node itself. The tests
        // call it before the page is built.
        state.documents.lesson.data->front().mapping().set("children", models::Value(std::move(list)));
    }

    [[nodiscard]] bool overlay_on() const {
        // Returns whether the overlay is visible and on the way checks that the colour panel and
        // the paint button's look agree with it. Each call in a test is therefore a check of all
        // three, whichever value is expected.
        const bool shown = ui->views.drawing_layer.layer.visible();
        EXPECT_EQ(ui->drawing.panel.visible(), shown) << "the colour panel goes with the overlay";
        if (shown) {
            EXPECT_TRUE(filled(ui->tools.paint_button));
            EXPECT_EQ(ui->tools.paint_button.prop("color"), "white");
        } else {
            EXPECT_TRUE(outlined(ui->tools.paint_button));
            EXPECT_EQ(ui->tools.paint_button.prop("color"), "red");
        }
        return shown;
    }
};

TEST_F(DrawingOverlayTest, ThePageStartsWithTheOverlayOffAndTheDefaultPenWhateverTheLastPageLeft) {
    // The pen and the toggles belong to the page: each page starts with its own.
    build();
    // Built and connected in two steps so that the pen sent at the start stays in the record;
    // after build_and_connect the tests count from zero.
    connect();
    EXPECT_FALSE(overlay_on());
    EXPECT_EQ(pens(), std::vector<Pen>({{"red", "brush", 5}}));
    EXPECT_EQ(settings(), (Pen{"red", "brush", 5}));
    EXPECT_FALSE(ui->drawing.background_on());
    EXPECT_FALSE(ui->drawing.pointer_through());
    EXPECT_EQ(ui->drawing.width_knob.prop("modelValue"), 5);
    EXPECT_TRUE(outlined(ui->drawing.pointer_button));
    EXPECT_TRUE(outlined(ui->drawing.background_button));
    EXPECT_FALSE(canvas().has_class("bg-white"));
    EXPECT_EQ(canvas().prop("id"), "canvas");
    EXPECT_EQ(canvas().prop("width"), 1280);
    EXPECT_EQ(canvas().prop("height"), 800);
}

// Each step is a user's action; after it the settings and the pen last sent.
struct Step {
    std::string action;  // "knob", "swatch" or "picker"
    Json value;
    Pen pen;                          // the settings, and the pen the new script has
    std::optional<std::string> fill;  // the colour button's background over its red
};

TEST_F(DrawingOverlayTest, ColoursTheEraserAndTheKnobEachSendOnePenWithTheNewestSettings) {
    // The steps build on each other. The knob at 9 gives the brush 9; the eraser then takes 20 and
    // leaves the knob alone; the knob at 12 sets the eraser to 12; blue brings the brush back at
    // 12. While the eraser is chosen the colour is remembered, but the colour button loses its
    // fill.
    const std::vector<Step> steps = {
        {"knob", 9, {"red", "brush", 9}, std::nullopt},
        {"swatch", "eraser", {"red", "eraser", 20}, std::nullopt},  // 20 px whatever the knob shows
        {"knob", 12, {"red", "eraser", 12}, std::nullopt},          // the knob sets the eraser's width
        {"swatch", "blue", {"blue", "brush", 12}, "blue !important"},
        {"swatch", "eraser", {"blue", "eraser", 20}, std::nullopt},
        {"picker", "#00ff0080", {"#00ff0080", "brush", 12}, "#00ff0080 !important"},  // back to the knob's width
        {"swatch", "white", {"white", "brush", 12}, "white !important"},
        {"knob", 2, {"white", "brush", 2}, "white !important"},
        {"picker",
         "rgba(0, 128, 255, 0.5)",
         {"rgba(0, 128, 255, 0.5)", "brush", 2},
         "rgba(0, 128, 255, 0.5) !important"},
    };
    build_and_connect();
    std::size_t sent = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.action + " " + step.value.dump());
        if (step.action == "knob") turn_knob(step.value);
        else if (step.action == "picker") pick(step.value);
        else choose(step.value.get<std::string>());
        const auto now = pens();
        // Each step must add exactly one script: none would leave the browser with the old pen,
        // and two would mean an outdated one was sent first. The ASSERT also guards the back()
        // that follows.
        ASSERT_EQ(now.size(), ++sent) << "one new script per change";
        EXPECT_EQ(now.back(), step.pen);
        EXPECT_EQ(settings(), step.pen);
        EXPECT_EQ(color_button_background(), step.fill);
    }
    EXPECT_EQ(ui->drawing.width_knob.prop("modelValue"), 2) << "the eraser never moved the knob";
}

TEST_F(DrawingOverlayTest, AColourThatIsNoCssColourChangesNothingAndSendsNothing) {
    build_and_connect();
    // A valid colour comes first, so \"unchanged\" means green and not the default, and its script
    // is the single one counted from here on.
    choose("green");
    const Pen before = settings();
    const auto fill = color_button_background();
    // Besides texts that try to leave the string or the style, the list holds near misses: five
    // hex digits, letters outside the hex range, an unclosed rgb, forty letters in a row and a
    // line break between two valid names.
    for (const std::string& hostile :
         std::vector<std::string>{"red\"); alert(1); //", "red'; document.title='x", "</script><b>", "", "красный",
                                  "#12345", "#ggg", "url(x.png)", "rgb(1, 2, 3); color: red", "rgb(1, 2, 3) !important",
                                  "expression(alert(1))", "rgb(", std::string(40, 'a'), "red\nblue"}) {
        SCOPED_TRACE(hostile);
        pick(hostile);
        EXPECT_EQ(settings(), before);
        EXPECT_EQ(color_button_background(), fill);
        EXPECT_EQ(pens().size(), 1u);
    }
    // Not a text at all.
    for (const Json& odd : {Json(), Json(5), Json::array({"red"}), Json::object({{"color", "red"}})}) {
        pick(odd);
        EXPECT_EQ(settings(), before);
    }
    // Called directly, the pen is not installed either.
    install_pen(ui->page, ui::Pen{"red\"); alert(1); //", "brush", 5});
    settle();
    EXPECT_EQ(pens().size(), 1u);
}

TEST_F(DrawingOverlayTest, PlausibleColourTextsAreTakenAsTheyAre) {
    build_and_connect();
    // Covers the accepted forms: hex with 3, 4, 6 or 8 digits, a name, and rgb or hsl with commas
    // or spaces. Case and spacing must reach the script unchanged.
    for (const std::string color : {"#0f0", "#0f08", "#00ff00", "#00FF0080", "Teal", "rgb(0 128 255)",
                                    "rgba(0, 128, 255, 0.5)", "hsl(120deg 100% 50%)", "hsla(120, 100%, 50%, .5)"}) {
        SCOPED_TRACE(color);
        pick(color);
        EXPECT_EQ(pens().back(), (Pen{color, "brush", 5}));
    }
}

TEST_F(DrawingOverlayTest, KnobValuesAreWholeWidthsInASaneRangeAndOddValuesAreIgnored) {
    build_and_connect();
    // Fractions are cut off, so 7.9 gives 7, and the result is held between 1 and 100. The values
    // of 1e300 do not fit an int, and C++ leaves that conversion undefined, so the range has to be
    // applied while the value is still a double. The last row leaves the width at 1, which the
    // checks below expect.
    const std::vector<std::pair<Json, int>> widths = {{7, 7},  {7.9, 7},   {15, 15},     {0, 1},
                                                      {-5, 1}, {101, 100}, {1e300, 100}, {-1e300, 1}};
    for (const auto& [value, width] : widths) {
        SCOPED_TRACE(value.dump());
        turn_knob(value);
        EXPECT_EQ(ui->drawing.pen().width, width);
        EXPECT_EQ(pens().back().width, width);
    }
    const std::size_t sent = pens().size();
    for (const Json& odd : {Json("9"), Json(), Json::array({9}), Json(true)}) {
        SCOPED_TRACE(odd.dump());
        turn_knob(odd);
        EXPECT_EQ(ui->drawing.pen().width, 1);
    }
    // The count matters most for true: read as a number it would give 1, the width already set,
    // and only an extra script would show that it had been accepted.
    EXPECT_EQ(pens().size(), sent);
    // A colour takes the knob's width: an odd knob value leaves the width as it was.
    choose("black");
    EXPECT_EQ(pens().back(), (Pen{"black", "brush", 1}));
    // Called directly, the width is kept in range as well.
    ui->drawing.set_width(5000);
    settle();
    EXPECT_EQ(pens().back().width, 100);
}

TEST_F(DrawingOverlayTest, ThePaintButtonTurnsTheOverlayOnScaledOverTheFrameAndOffKeepingTheDrawing) {
    build_and_connect();
    click(ui->tools.paint_button);
    EXPECT_TRUE(overlay_on());
    // The overlay is shown before the scaling script measures it, and the colour panel
    // (made at its first show) before the drawing's history sets its undo and redo buttons.
    ASSERT_GE(socket->sent.size(), 3u);
    // The last three messages are read from the end: history, then scaling, then the element
    // update. Reading backwards lets other messages come before them without breaking the test.
    const Json& history = socket->sent.back();
    EXPECT_EQ(history["type"], "js");
    EXPECT_EQ(history["code"], std::string(ui::scripts::drawing_history_js));
    const Json& scaling = socket->sent[socket->sent.size() - 2];
    EXPECT_EQ(scaling["type"], "js");
    EXPECT_EQ(scaling["code"], std::string(ui::scripts::resize_js));
    const Json& update = socket->sent[socket->sent.size() - 3];
    ASSERT_EQ(update["type"], "update");
    bool overlay_shown = false;
    bool panel_shown = false;
    for (const Json& record : update["elements"]) {
        // A record without a visible key counts as shown, but an element with no record at all
        // leaves its flag false, so both elements must really be in this update.
        if (record["id"] == ui->views.drawing_layer.layer.id()) overlay_shown = record.value("visible", true);
        if (record["id"] == ui->drawing.panel.id()) panel_shown = record.value("visible", true);
    }
    EXPECT_TRUE(overlay_shown);
    EXPECT_TRUE(panel_shown);

    socket->sent.clear();
    click(ui->tools.paint_button);
    EXPECT_FALSE(overlay_on());
    // Nothing touches the canvas's pixels: no clearing, no new pen.
    EXPECT_TRUE(scripts().empty());
}

TEST_F(DrawingOverlayTest, LeavingForAViewThePenDoesNotDrawOverTurnsTheOverlayOffAndAnotherResourceKeepsItOn) {
    const std::string folder = state.run.user_directory;
    // The lesson gets its items before the page is built, with urls inside the run's user
    // directory.
    lesson_of({lesson_item("les_aud", "audio", folder + "/c.wav"), lesson_item("les_txt", "text", folder + "/d.t")});
    build_and_connect();
    click(ui->tools.paint_button);
    ASSERT_TRUE(overlay_on());

    // Resource to resource: still on.
    in_handler([this] { ui->navigator.show_product_node(models::Value("r2")); });
    EXPECT_TRUE(overlay_on());

    // A folder's cards, the audio player and a note's editor hide it.
    const std::vector<std::pair<std::string, std::function<void()>>> elsewhere = {
        {"folder", [this] { ui->navigator.show_product_node(models::Value("t1")); }},
        {"audio", [this] { ui->lesson_viewer.load("les_aud"); }},
        {"note", [this] { ui->lesson_viewer.load("les_txt"); }},
    };
    // Each round goes back to r1 and then leaves it for a view that cannot be drawn over.
    for (const auto& [name, leave] : elsewhere) {
        SCOPED_TRACE(name);
        in_handler([this] { ui->navigator.show_product_node(models::Value("r1")); });
        // Returning to a resource does not turn the overlay back on, so the rounds after the first
        // need a click. In the first it is still on, and a click would turn it off.
        if (!ui->views.drawing_layer.layer.visible()) click(ui->tools.paint_button);
        ASSERT_TRUE(overlay_on());
        socket->sent.clear();
        in_handler(leave);
        EXPECT_FALSE(overlay_on());
        EXPECT_EQ(ui->tools.paint_button.prop("disable"), true);
        // These views have no owner for a drawing, unlike a playing video, which keeps its owner
        // while the overlay is off.
        EXPECT_FALSE(ui->drawing.owner().has_value());
        for (const std::string& code : scripts())
            EXPECT_EQ(code.find("clearRect"), std::string::npos) << "the drawing is kept";
        // A click that reaches the server anyway finds nothing to draw over.
        click(ui->tools.paint_button);
        EXPECT_FALSE(overlay_on());
    }
}

TEST_F(DrawingOverlayTest, ThePenStaysOnOverALessonPictureAPausedVideoAndTheEmptyAreaAndTheSheetMovesOverThem) {
    const std::string folder = state.run.user_directory;
    lesson_of({lesson_item("les_pic", "image", folder + "/a.png"), lesson_item("les_vid", "video", folder + "/b.webm"),
               lesson_item("les_emp", "folder", "")});
    build_and_connect();
    click(ui->tools.paint_button);
    ASSERT_TRUE(overlay_on());

    using Kind = DrawingOwner::Kind;
    // The picture and the video own the drawing under their own ids. The lesson folder has nothing
    // to show, so the drawing belongs to the blank board, whose owner carries no item id.
    const std::vector<std::pair<std::string, DrawingOwner>> over = {
        {"les_pic", {Kind::lesson_item, "les_pic"}},
        {"les_vid", {Kind::lesson_item, "les_vid"}},
        {"les_emp", {Kind::blank_board, ""}},
    };
    for (const auto& [id, owner] : over) {
        SCOPED_TRACE(id);
        socket->sent.clear();
        // The overlay is never clicked inside this loop, so it has to stay on through all three
        // changes of view.
        in_handler([this, id] { ui->lesson_viewer.load(id); });
        EXPECT_TRUE(overlay_on());
        EXPECT_EQ(ui->tools.paint_button.prop("disable"), false);
        EXPECT_EQ(ui->drawing.owner(), owner);
        // The sheet is laid again over the view now shown.
        const std::vector<std::string> sent = scripts();
        // Views differ in place and size, so the scaling script must run after each change; the
        // test asks that it was sent, not where it stands among the others.
        EXPECT_NE(std::find(sent.begin(), sent.end(), std::string(scripts::resize_js)), sent.end());
        for (const std::string& code : sent)
            EXPECT_EQ(code.find("clearRect"), std::string::npos) << "the drawing is kept";
    }
    // From the empty area the paint button turns it off and on again.
    click(ui->tools.paint_button);
    EXPECT_FALSE(overlay_on());
    click(ui->tools.paint_button);
    EXPECT_TRUE(overlay_on());
}

TEST_F(DrawingOverlayTest, APlayingVideoTurnsTheOverlayOffAndDisablesThePaintButtonUntilItIsPaused) {
    const std::string folder = state.run.user_directory;
    lesson_of({lesson_item("les_vid", "video", folder + "/b.webm"), lesson_item("les_pic", "image", folder + "/a.png"),
               lesson_item("les_vi2", "video", folder + "/c.webm")});
    build_and_connect();
    // A video just loaded counts as paused, so the overlay can be turned on over it before any
    // play event.
    in_handler([this] { ui->lesson_viewer.load("les_vid"); });
    click(ui->tools.paint_button);
    ASSERT_TRUE(overlay_on());

    // Playing and pausing happen in the browser, and the server learns of them only through these
    // events, so the test raises them itself.
    event(ui->views.video, "play");
    settle();
    EXPECT_FALSE(overlay_on());
    EXPECT_EQ(ui->tools.paint_button.prop("disable"), true);
    click(ui->tools.paint_button);
    EXPECT_FALSE(overlay_on()) << "no sheet over a playing video";
    EXPECT_TRUE(ui->drawing.owner().has_value()) << "the video is still the drawing's owner";

    event(ui->views.video, "pause");
    settle();
    EXPECT_EQ(ui->tools.paint_button.prop("disable"), false);
    EXPECT_FALSE(overlay_on()) << "only the paint button turns it on";
    click(ui->tools.paint_button);
    EXPECT_TRUE(overlay_on());

    // Played to its end, it stands still as when paused.
    for (const std::string stop : {"pause", "ended"}) {
        SCOPED_TRACE(stop);
        event(ui->views.video, "play");
        settle();
        EXPECT_EQ(ui->tools.paint_button.prop("disable"), true);
        event(ui->views.video, stop);
        settle();
        EXPECT_EQ(ui->tools.paint_button.prop("disable"), false);
    }

    // Playing, then another video: a video shown anew starts paused.
    event(ui->views.video, "play");
    settle();
    EXPECT_EQ(ui->tools.paint_button.prop("disable"), true);
    // No pause event is sent for the first video, so the playing state has to be dropped by the
    // load itself. Otherwise the button would stay disabled over a video that stands still.
    in_handler([this] { ui->lesson_viewer.load("les_vi2"); });
    EXPECT_EQ(ui->tools.paint_button.prop("disable"), false);
    // A play heard while a picture is shown is no video under the sheet.
    in_handler([this] { ui->lesson_viewer.load("les_pic"); });
    event(ui->views.video, "play");
    settle();
    EXPECT_EQ(ui->tools.paint_button.prop("disable"), false);
}

// The two toggles of the panel: the button, its flag, the class it gives and whom.
struct Toggle {
    std::string name;
    // Takes a lambda without captures, which converts to a plain function pointer; the flag below
    // is a pointer to a member function. That way one loop can drive both buttons.
    Element& (*button)(DrawingControls&);
    bool (DrawingControls::*flag)() const;
    std::string css_class;
    bool on_overlay;  // the overlay as well as its canvas
};

TEST_F(DrawingOverlayTest, TheBackgroundAndThePassThroughToggleTheirFlagLookAndClassAndTouchNothingElse) {
    const std::vector<Toggle> toggles = {
        {"background", [](DrawingControls& d) -> Element& { return d.background_button; },
         &DrawingControls::background_on, "bg-white", false},
        {"pass-through", [](DrawingControls& d) -> Element& { return d.pointer_button; },
         &DrawingControls::pointer_through, "no-pointer-events", true},
    };
    build_and_connect();
    for (const Toggle& toggle : toggles) {
        SCOPED_TRACE(toggle.name);
        Element& button = toggle.button(ui->drawing);
        const Pen pen = settings();
        // Two full rounds show that switching off really undoes switching on, and the loop ends
        // with the toggle off, so the next one starts from a clean state.
        for (const bool on : {true, false, true, false}) {
            socket->sent.clear();
            click(button);
            EXPECT_EQ((ui->drawing.*toggle.flag)(), on);
            EXPECT_EQ(on ? filled(button) : outlined(button), true);
            EXPECT_EQ(button.prop("color"), "red");
            EXPECT_EQ(canvas().has_class(toggle.css_class), on);
            // Only the pass-through sets its class on the overlay too. For the background the
            // class must stay on the canvas alone, so the expected value is false even while the
            // toggle is on.
            EXPECT_EQ(ui->views.drawing_layer.layer.has_class(toggle.css_class), on && toggle.on_overlay);
            EXPECT_EQ(settings(), pen);
            EXPECT_TRUE(scripts().empty()) << "no script: the drawing and the pen stay";
        }
    }
    // Neither leaves an inline style on the overlay, which the scaling script sizes.
    EXPECT_EQ(testing::style_of(ui->views.drawing_layer.layer, "pointer-events"), std::nullopt);
}

TEST_F(DrawingOverlayTest, ClearingErasesThePixelsOnlyAndLeavesSettingsAndBackground) {
    build_and_connect();
    click(ui->drawing.background_button);
    choose("blue");
    // Drops the script sent for blue, so the exact comparison below proves that clearing sends one
    // script and no new pen.
    socket->sent.clear();
    click(panel_button("cancel_presentation", "red"));
    EXPECT_EQ(scripts(), std::vector<std::string>{std::string(scripts::clear_drawing_js)});
    EXPECT_TRUE(ui->drawing.background_on());
    EXPECT_TRUE(canvas().has_class("bg-white"));
    EXPECT_EQ(settings(), (Pen{"blue", "brush", 5}));
}

}  // namespace
}  // namespace kestrova::ui
