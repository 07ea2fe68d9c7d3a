/*
 * Drives the pinning of drawings through the main page: button clicks go in as page events, the
 * recorded socket shows the scripts and toasts sent out, and the drawings folder shows what
 * reached the disk. To pin, the server asks the page for the sheet's picture and the test plays
 * the page's answer, so one call covers the whole round trip. Tests clear the recorded messages
 * before the step they examine, because the helpers read everything recorded since the last
 * clearing.
 */
#include "lesson/drawing_picture.hpp"
#include "lesson/drawing_store.hpp"
#include "lesson/kept_aside.hpp"
#include "ui/shared/page_scripts.hpp"

#include "main_page_fixture.hpp"
#include "png_picture.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace kestrova::ui {
namespace {

namespace fs = std::filesystem;
using testing::MainPageFixture;
using toolkit::Element;
using toolkit::Json;
using toolkit::PageTransport;


// Binary mode keeps the bytes as they are, so a PNG can be compared with the string it was written
// from.
std::string file_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct PinnedDrawingsTest : ::testing::Test, MainPageFixture {
    PinnedDrawingsTest() : MainPageFixture(testing::two_resources_product) {
        // Set before the build, so the page opens on r1 and a pin without any navigation belongs
        // to that resource.
        state.documents.product_tree.cur_id = models::Value("r1");
        build_and_connect();
        click(ui->tools.paint_button);
        // Drops the messages of the build and of the paint button, so each test counts from zero.
        socket->sent.clear();
    }

    void click(const Element& element) {
        event(element, "click");
        settle();
    }
    void show(const std::string& id) {
        in_handler([this, id] { ui->navigator.open_product_node(id); });
    }
    // The file, as the store names it (its naming is the store's own test).
    [[nodiscard]] fs::path drawing_of(const std::string& node_id) const {
        // A store of the test's own over the same two directories gives the path without asking
        // the page. The result is dereferenced unchecked, so the id must be one the store can
        // name.
        const lesson::DrawingStore store({state.run.program_directory, state.run.user_directory});
        const fs::path file = *store.file_of(lesson::DrawingOwner::resource(node_id));
        EXPECT_EQ(file.parent_path(), folder.path() / "drawings");
        return file;
    }
    // The pin button pressed and the page's answer to its request for the sheet's picture.
    void pin(const Json& sheet) {
        click(ui->drawing.pin.button);
        // The newest script must be the request for the picture. Its request value is copied into
        // the answer, which is how the reply finds the waiting call. The sheet may be a data
        // address, null or something that is no picture at all. A failed assertion here leaves
        // only this helper; the test itself goes on.
        const std::vector<Json> asked = socket->of_type("js");
        ASSERT_FALSE(asked.empty());
        ASSERT_TRUE(asked.back().contains("request")) << "the page is asked for its picture";
        ASSERT_NE(asked.back()["code"].get<std::string>().find("'take'"), std::string::npos);
        PageTransport::receive(*page,
                               Json({{"type", "js_result"}, {"request", asked.back()["request"]}, {"value", sheet}}).dump());
        settle();
    }
    // The arguments of the kept-drawing scripts sent so far.
    [[nodiscard]] std::vector<Json> page_actions() const {
        // A call is sent as the script in parentheses followed by its arguments in parentheses.
        // Cutting off the head and the last character leaves the bare arguments, which parse as a
        // JSON array once put in brackets: with a head of 50 characters and a code of 70, 19 are
        // kept. In the result, index 0 is the action and index 2 the picture, or null.
        const std::string head = "(" + std::string(scripts::pinned_drawing_js) + ")(";
        std::vector<Json> out;
        for (const std::string& code : scripts())
            if (code.rfind(head, 0) == 0)
                out.push_back(Json::parse("[" + code.substr(head.size(), code.size() - head.size() - 1) + "]"));
        return out;
    }
    [[nodiscard]] std::vector<std::pair<std::string, std::string>> toasts() const {
        std::vector<std::pair<std::string, std::string>> out;
        for (const Json& message : socket->of_type("notify"))
            out.emplace_back(message["text"].get<std::string>(), message["level"].get<std::string>());
        return out;
    }
    [[nodiscard]] bool pin_filled() const {
        // Both marks have to change together: the outline goes off and the white background class
        // is gone.
        return ui->drawing.pin.button.prop("outline") == false && !ui->drawing.pin.button.has_class("bg-white");
    }

    // Must stay above the address, which is computed from it; members are initialised in the order
    // of their declaration.
    const std::string picture = test::png_picture();
    const std::string address = lesson::data_address_of_picture(picture);
};

TEST_F(PinnedDrawingsTest, APinnedDrawingIsKeptForItsResourceAndShownOnlyThere) {
    pin(address);
    EXPECT_EQ(file_text(drawing_of("r1")), picture);
    EXPECT_EQ(toasts(), (std::vector<std::pair<std::string, std::string>>{{"Рисунок закреплён за ресурсом", "positive"}}));
    EXPECT_TRUE(ui->pinned_drawings.pinned());
    EXPECT_TRUE(pin_filled());

    socket->sent.clear();
    show("r2");
    EXPECT_FALSE(ui->pinned_drawings.pinned());
    EXPECT_FALSE(pin_filled());
    // Asserted rather than expected, since the next lines index into the list.
    ASSERT_EQ(page_actions().size(), 1u);
    EXPECT_EQ(page_actions()[0][0], "show");
    EXPECT_TRUE(page_actions()[0][2].is_null()) << "no drawing on the other resource";

    socket->sent.clear();
    show("r1");
    ASSERT_EQ(page_actions().size(), 1u);
    EXPECT_EQ(page_actions()[0][0], "show");
    EXPECT_EQ(page_actions()[0][2], address) << "the same picture, read from its file";
    EXPECT_TRUE(ui->pinned_drawings.pinned());
    // A folder keeps no drawing: its cards show none.
    socket->sent.clear();
    in_handler([this] { ui->navigator.show_product_node(models::Value("t1")); });
    EXPECT_FALSE(ui->pinned_drawings.shown_owner());
    EXPECT_TRUE(page_actions().at(0)[2].is_null());
}

TEST_F(PinnedDrawingsTest, TheBlankBoardKeepsADrawingOfItsOwn) {
    // An empty Shown leads to the blank board, whose owner differs from that of any resource.
    in_handler([this] { ui->views.shown->show(Shown{}); });
    ASSERT_EQ(ui->pinned_drawings.shown_owner(), lesson::DrawingOwner::blank_board());
    pin(address);
    EXPECT_EQ(file_text(folder.path() / "drawings" / "board.png"), picture);
    show("r1");
    EXPECT_FALSE(ui->pinned_drawings.pinned()) << "the resource has none";
    in_handler([this] { ui->views.shown->show(Shown{}); });
    EXPECT_TRUE(ui->pinned_drawings.pinned());
    EXPECT_EQ(page_actions().back()[2], address);
}

TEST_F(PinnedDrawingsTest, WithNothingPinnedMovingOnSendsNothingOfIt) {
    // The page starts on r1, so each of the three steps is a real change of resource.
    for (const char* id : {"r2", "r1", "r2"}) show(id);
    EXPECT_TRUE(page_actions().empty());
}

TEST_F(PinnedDrawingsTest, AFailedPinIsToldAsOneAndTheDrawingGoesBackToTheSheet) {
    struct Case {
        const char* name;
        std::function<void(PinnedDrawingsTest&)> arrange;
        Json sheet;
        std::string toast;
    };
    // The first case blocks the folder with a plain file of the same name, the second sends a
    // valid PNG of another height, and the third answers with a number where a string belongs. All
    // three must end in the same toast.
    const std::vector<Case> cases = {
        {"a file where the folder should be",
         [](PinnedDrawingsTest& t) { std::ofstream(t.folder.path() / "drawings") << "не папка"; }, address,
         "Не удалось закрепить рисунок"},
        {"not a picture of the canvas", [](PinnedDrawingsTest&) {},
         lesson::data_address_of_picture(test::png_picture({.height = 400, .rows = 400})), "Не удалось закрепить рисунок"},
        {"no picture at all", [](PinnedDrawingsTest&) {}, 42, "Не удалось закрепить рисунок"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange(*this);
        socket->sent.clear();
        pin(c.sheet);
        EXPECT_EQ(toasts(), (std::vector<std::pair<std::string, std::string>>{{c.toast, "negative"}}));
        EXPECT_FALSE(fs::is_regular_file(drawing_of("r1")));
        EXPECT_FALSE(ui->pinned_drawings.pinned());
        EXPECT_FALSE(pin_filled());
        ASSERT_FALSE(page_actions().empty());
        EXPECT_EQ(page_actions().back()[0], "give back") << "the strokes stay the sheet's";
        std::error_code ignored;
        // Removes the file or folder a case left behind; the plain file of the first would
        // otherwise make the second fail for the wrong reason. The error code overload keeps a
        // missing path from throwing.
        fs::remove_all(folder.path() / "drawings", ignored);
    }
}

TEST_F(PinnedDrawingsTest, ABlankSheetPinsNothing) {
    // Null is the page's answer for a sheet with nothing drawn on it. It is told as a failure, and
    // not even the folder is created.
    pin(nullptr);
    EXPECT_EQ(toasts().size(), 1u);
    EXPECT_EQ(toasts()[0].second, "negative");
    EXPECT_FALSE(fs::exists(folder.path() / "drawings"));
    EXPECT_FALSE(ui->pinned_drawings.pinned());
}

TEST_F(PinnedDrawingsTest, WhilePinnedTheButtonOpensItsMenuAndUnpinGivesTheDrawingBackToTheSheet) {
    pin(address);
    // Without this the script of the first pin would still be recorded, and the check for no
    // second request would fail.
    socket->sent.clear();
    click(ui->drawing.pin.button);
    EXPECT_TRUE(socket->of_type("js").empty()) << "no second pin";
    const std::vector<Json> calls = socket->of_type("call");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]["id"], ui->drawing.pin.menu.id());
    EXPECT_EQ(calls[0]["method"], "show");

    click(ui->drawing.pin.unpin);
    EXPECT_FALSE(fs::exists(drawing_of("r1")));
    EXPECT_FALSE(ui->pinned_drawings.pinned());
    EXPECT_FALSE(pin_filled());
    EXPECT_EQ(page_actions().back()[0], "give back");
    // Null in the picture's place means the server sends no image back, so the page has to use the
    // one it already holds.
    EXPECT_TRUE(page_actions().back()[2].is_null()) << "from the page's own copy";
    EXPECT_EQ(toasts().back().second, "positive");
}

TEST_F(PinnedDrawingsTest, ADeletionCanBeTakenBackFromItsToast) {
    pin(address);
    socket->sent.clear();
    click(ui->drawing.pin.remove);
    EXPECT_FALSE(fs::exists(drawing_of("r1")));
    EXPECT_FALSE(ui->pinned_drawings.pinned());
    const std::vector<Json> offers = socket->of_type("notify");
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0]["text"], "Рисунок удалён");
    ASSERT_TRUE(offers[0].contains("action"));
    EXPECT_EQ(offers[0]["action"]["label"], "Отменить");
    const fs::path kept_folder = lesson::kept_aside_folder(state.run.user_directory);
    // The distance from a directory iterator to the end iterator is the number of entries: the
    // deleted drawing is the single one.
    EXPECT_EQ(std::distance(fs::directory_iterator(kept_folder), fs::directory_iterator()), 1) << "waits aside";

    socket->sent.clear();
    // The event name and its argument are taken from the toast itself, as the page would send them
    // back, so the test does not depend on how the action is named.
    event(ui->drawing.pin.button, offers[0]["action"]["event"].get<std::string>(),
          Json::array({offers[0]["action"]["argument"]}));
    settle();
    EXPECT_EQ(file_text(drawing_of("r1")), picture);
    EXPECT_TRUE(ui->pinned_drawings.pinned());
    ASSERT_FALSE(page_actions().empty());
    EXPECT_EQ(page_actions().back()[2], address) << "shown again";
}

TEST_F(PinnedDrawingsTest, ADamagedDrawingIsSetAsideAndTheResourceShowsWithout) {
    fs::create_directories(folder.path() / "drawings");
    // The first 1000 bytes only, so the file begins like a picture but is cut short. It is written
    // before the resource is opened, because the damage is noticed on reading.
    std::ofstream(drawing_of("r2"), std::ios::binary) << picture.substr(0, 1000);
    show("r2");
    EXPECT_FALSE(ui->pinned_drawings.pinned());
    ASSERT_EQ(toasts().size(), 1u);
    EXPECT_EQ(toasts()[0].second, "negative");
    EXPECT_NE(toasts()[0].first.find(".png.damaged-"), std::string::npos) << toasts()[0].first;
    EXPECT_FALSE(fs::exists(drawing_of("r2")));
    std::set<std::string> names;
    // One entry must remain in the folder, under a new name and with the same cut bytes: a damaged
    // drawing is renamed, not deleted.
    for (const auto& entry : fs::directory_iterator(folder.path() / "drawings")) names.insert(entry.path().filename());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(file_text(folder.path() / "drawings" / *names.begin()), picture.substr(0, 1000));
    // The place is free again for a drawing of its own.
    pin(address);
    EXPECT_EQ(file_text(drawing_of("r2")), picture);
}

}  // namespace
}  // namespace kestrova::ui
