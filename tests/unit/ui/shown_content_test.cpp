/*
 * Checks the record of what the content area shows: a view, the tree it came from and an id. The
 * first tests use the record alone, asking whose drawings belong to it and when its listeners are
 * told. The last one builds a page and shows product nodes and lesson items one after another,
 * expecting the record to follow each step. An empty area is the same default value throughout,
 * whichever tree left it empty.
 */
#include "ui/content/shown_content.hpp"

#include "main_page_fixture.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kestrova::ui {

// The printers stand outside the unnamed namespace because gtest looks them up in the namespace of
// the printed type, and that lookup does not see into an unnamed one. Enums are printed as their
// numbers.
std::ostream& operator<<(std::ostream& out, const Shown& shown) {
    return out << "view " << static_cast<int>(shown.view) << " tree " << static_cast<int>(shown.tree) << " id «"
               << shown.id << "»";
}
std::ostream& operator<<(std::ostream& out, const DrawingOwner& owner) {
    return out << "kind " << static_cast<int>(owner.kind) << " id «" << owner.id << "»";
}

namespace {

using testing::MainPageFixture;
using toolkit::Json;
using Kind = DrawingOwner::Kind;

// One folder with a resource and one without children: the first is shown as cards, the second
// leaves the area empty.
constexpr std::string_view product_tree = R"([
  {"id": "t1", "label": "Введение", "url": null, "type": "folder", "parent": null, "children": [
    {"id": "r1", "label": "Что изучает физика", "url": "/resources/intro/what.html", "type": "lesson", "parent": "t1"}]},
  {"id": "t2", "label": "Пустая тема", "url": null, "type": "folder", "parent": null, "children": []}
])";

TEST(DrawingOwner, IsTheResourceTheLessonItemOrTheBlankBoardAndNoneWhereThePenDoesNotDraw) {
    struct Case {
        Shown shown;
        std::optional<DrawingOwner> owner;
    };
    // The view decides first, then the tree. With nothing shown the id is dropped, so "les4" gives
    // the same blank board as an empty id does. Sound, notes and cards have no owner, and neither
    // has a product frame without an id.
    const std::vector<Case> cases = {
        {{ShownView::frame, ShownTree::products, "r1"}, DrawingOwner{Kind::resource, "r1"}},
        // A lesson's resource is its item's, so it goes with the item wherever the lesson goes.
        {{ShownView::frame, ShownTree::lesson, "les1"}, DrawingOwner{Kind::lesson_item, "les1"}},
        {{ShownView::picture, ShownTree::lesson, "les2"}, DrawingOwner{Kind::lesson_item, "les2"}},
        {{ShownView::video, ShownTree::lesson, "les3"}, DrawingOwner{Kind::lesson_item, "les3"}},
        {{ShownView::nothing, ShownTree::products, ""}, DrawingOwner{Kind::blank_board, ""}},
        {{ShownView::nothing, ShownTree::lesson, "les4"}, DrawingOwner{Kind::blank_board, ""}},
        {{ShownView::audio, ShownTree::lesson, "les5"}, std::nullopt},
        {{ShownView::note, ShownTree::lesson, "les6"}, std::nullopt},
        {{ShownView::cards, ShownTree::lesson, "les7"}, std::nullopt},
        {{ShownView::cards, ShownTree::products, "t1"}, std::nullopt},
        // No owner to name.
        {{ShownView::frame, ShownTree::products, ""}, std::nullopt},
        {{ShownView::picture, ShownTree::products, "r1"}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Names the failing row by its printed value, through the operator above.
        SCOPED_TRACE(::testing::PrintToString(c.shown));
        EXPECT_EQ(drawing_owner(c.shown), c.owner);
    }
}

TEST(ShownContent, TellsItsListenersOfEachChangeOnlyAndTheEmptyAreaIsOne) {
    ShownContent shown;
    std::vector<Shown> heard;
    shown.on_change([&heard](const Shown& now) { heard.push_back(now); });
    // Of the five calls three are changes. The second repeats the first; the third has the same
    // view and id but another tree, which counts. The fourth drops "les1" and becomes the default
    // value, so the fifth equals it and is not heard.
    shown.show({ShownView::frame, ShownTree::products, "r1"});
    shown.show({ShownView::frame, ShownTree::products, "r1"});
    shown.show({ShownView::frame, ShownTree::lesson, "r1"});
    shown.show({ShownView::nothing, ShownTree::lesson, "les1"});
    // The same empty area, left by the other tree.
    shown.show({ShownView::nothing, ShownTree::products, ""});
    const std::vector<Shown> expected = {
        {ShownView::frame, ShownTree::products, "r1"},
        {ShownView::frame, ShownTree::lesson, "r1"},
        {},
    };
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(shown.now(), Shown{});
}

struct ShownByTheViewsTest : ::testing::Test, MainPageFixture {
    ShownByTheViewsTest() : MainPageFixture(product_tree) {}

    // A child list, when given, as JSON text.
    static models::Value item(const std::string& id, const std::string& type, const std::string& url,
                              std::string_view children = {}) {
        // Every item names "rootlesson" as its parent, and its label is its id in quotes.
        Json node = {{"id", id}, {"label", "«" + id + "»"}, {"url", url}, {"type", type}, {"parent", "rootlesson"}};
        // Without the argument the item has no "children" key at all, whereas "[]" gives it an
        // empty list, as an empty folder has.
        if (!children.empty()) node["children"] = Json::parse(children);
        return testing::parsed(node.dump());
    }
    void lesson_of(std::vector<models::Value> children) {
        models::List list;
        for (auto& child : children) list.push_back(std::move(child));
        // Replaces the children of the first top-level node of the lesson, whatever they were.
        // Only the data changes; a page that is already built has to be told separately.
        state.documents.lesson.data->front().mapping().set("children", models::Value(std::move(list)));
    }
    [[nodiscard]] const Shown& now() const { return ui->views.shown->now(); }
};

TEST_F(ShownByTheViewsTest, EveryWayOfShowingSaysWhatItShowsAndWhose) {
    const std::string folder = state.run.user_directory;
    // One item for each kind the viewer tells apart, then a type it does not know, an empty folder
    // and a folder with something in it.
    lesson_of({item("les_res", "resource", "/resources/intro/what.html"), item("les_pic", "image", folder + "/a.png"),
               item("les_vid", "video", folder + "/b.webm"), item("les_aud", "audio", folder + "/c.wav"),
               item("les_txt", "text", folder + "/d.t"), item("les_odd", "table", ""),
               item("les_emp", "folder", "", "[]"),
               item("les_fol", "folder", "", R"([{"id": "les_in", "label": "в папке", "type": "text", "url": ""}])")});
    build_and_connect();
    EXPECT_EQ(now(), (Shown{ShownView::cards, ShownTree::products, "t1"})) << "the first build shows the first folder";
    std::vector<Shown> heard;
    // Added after the build, so the cards of t1 shown at the start are not among the changes
    // heard.
    ui->views.shown->on_change([&heard](const Shown& shown) { heard.push_back(shown); });

    struct Case {
        std::string name;
        std::function<void()> show;
        Shown shown;
    };
    // The order matters. Each step must differ from the one before, or its change would not be
    // heard and the two lists at the end would differ in length. That is why a resource or a
    // picture is shown again between the steps that leave the area empty.
    const std::vector<Case> cases = {
        {"a product resource", [this] { ui->navigator.show_product_node(models::Value("r1")); },
         {ShownView::frame, ShownTree::products, "r1"}},
        {"a product folder", [this] { ui->navigator.show_product_node(models::Value("t1")); },
         {ShownView::cards, ShownTree::products, "t1"}},
        {"an empty product folder", [this] { ui->navigator.show_product_node(models::Value("t2")); }, {}},
        {"a lesson resource", [this] { ui->lesson_viewer.load("les_res"); },
         {ShownView::frame, ShownTree::lesson, "les_res"}},
        {"a lesson picture", [this] { ui->lesson_viewer.load("les_pic"); },
         {ShownView::picture, ShownTree::lesson, "les_pic"}},
        {"a lesson video", [this] { ui->lesson_viewer.load("les_vid"); },
         {ShownView::video, ShownTree::lesson, "les_vid"}},
        {"a lesson audio", [this] { ui->lesson_viewer.load("les_aud"); },
         {ShownView::audio, ShownTree::lesson, "les_aud"}},
        {"a lesson note", [this] { ui->lesson_viewer.load("les_txt"); },
         {ShownView::note, ShownTree::lesson, "les_txt"}},
        {"a lesson folder", [this] { ui->lesson_viewer.load("les_fol"); },
         {ShownView::cards, ShownTree::lesson, "les_fol"}},
        {"an empty lesson folder", [this] { ui->lesson_viewer.load("les_emp"); }, {}},
        {"a lesson resource again", [this] { ui->lesson_viewer.load("les_res"); },
         {ShownView::frame, ShownTree::lesson, "les_res"}},
        {"an item of no known kind", [this] { ui->lesson_viewer.load("les_odd"); }, {}},
        {"a lesson picture again", [this] { ui->lesson_viewer.load("les_pic"); },
         {ShownView::picture, ShownTree::lesson, "les_pic"}},
        {"an item that is not in the lesson", [this] { ui->lesson_viewer.load("gone"); }, {}},
    };
    std::vector<Shown> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        in_handler(c.show);
        EXPECT_EQ(now(), c.shown);
        expected.push_back(c.shown);
    }
    // One entry for each step also means that no view passes through an empty area on its way to
    // the next item.
    EXPECT_EQ(heard, expected) << "each change heard once";

    // The item shown is deleted: the area is emptied, and says so.
    in_handler([this] { ui->lesson_viewer.load("les_vid"); });
    // The step before showed les_vid, as the area was empty after the last case and emptying it
    // again would prove nothing. Now the item is taken from the data, and show_changed_lesson()
    // has to notice that it is gone.
    lesson_of({});
    in_handler([this] { ui->lesson_viewer.show_changed_lesson(); });
    EXPECT_EQ(now(), Shown{});
}

}  // namespace
}  // namespace kestrova::ui
