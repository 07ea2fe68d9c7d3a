// Giving the lesson on a built main page, through the events the page sends: the
// playback button, the next, previous, first and last moves, the counter over the
// whole lesson, the tree view opened down to the step, and the lesson's edits
// (a deletion, a move) made while it is given.
#include "ui/main_page/main_page.hpp"

#include "models/tree_lookup.hpp"
#include "ui/navigation/node_ids.hpp"

#include "main_page_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace kestrova::ui {
namespace {

using testing::MainPageFixture;
using toolkit::Json;

// root[a, F[x, y], b, E[]]: pictures without files and folders, so no page is asked
// for a state and every step shows at once.
constexpr std::string_view lesson_tree = R"([
  {"id": "rootlesson", "label": "Мой урок", "url": null, "type": "folder", "parent": null, "children": [
    {"id": "a", "label": "А", "url": null, "type": "image", "parent": "rootlesson"},
    {"id": "F", "label": "Папка", "url": null, "type": "folder", "parent": "rootlesson", "children": [
      {"id": "x", "label": "Икс", "url": null, "type": "image", "parent": "F"},
      {"id": "y", "label": "Игрек", "url": null, "type": "image", "parent": "F"}]},
    {"id": "b", "label": "Б", "url": null, "type": "image", "parent": "rootlesson"},
    {"id": "E", "label": "Пустая", "url": null, "type": "folder", "parent": "rootlesson", "children": []}]}
])";

struct LessonPlaybackTest : ::testing::Test, MainPageFixture {
    LessonPlaybackTest() : MainPageFixture(testing::intro_product()) {
        *state.documents.lesson.data = testing::parsed(lesson_tree).list();
        build_and_connect();
        event(ui->tree_tabs.tab_bar, "update:modelValue", Json::array({"l"}));
        settle();
    }

    toolkit::Element& playback_button() {
        for (toolkit::Element* child : ui->tool_columns.lesson.column.children())
            if (child->prop("id") == "playback_button") return *child;
        throw std::runtime_error("no playback button");
    }
    void press(const toolkit::Element& element, const std::string& name = "click") {
        event(element, name);
        settle();
    }
    void select(const std::string& id) {
        event(ui->tree_tabs.lesson_tree, "update:selected", Json::array({id}));
        settle();
    }
    std::string step() const { return models::text_of(state.documents.lesson.cur_id); }
    std::string counter() const { return ui->tools.counter.text(); }
    std::string selected() const { return models::text_of(node_id_of(ui->tree_tabs.lesson_tree.prop("selected"))); }
    bool expanded(const std::string& id) const {
        const Json open = ui->tree_tabs.lesson_tree.prop("expanded");
        return open.is_array() && std::find(open.begin(), open.end(), Json(id)) != open.end();
    }
};

TEST_F(LessonPlaybackTest, TheButtonStartsAtTheSelectionWithoutShowingItAgainAndEndsBackAmongTheSiblings) {
    select("x");
    EXPECT_EQ(counter(), "1 | 2");
    EXPECT_EQ(playback_button().prop("icon"), "slideshow");
    EXPECT_EQ(playback_button().prop("outline"), true);
    socket->sent.clear();
    press(playback_button());
    EXPECT_EQ(playback_button().prop("outline"), false);
    EXPECT_EQ(playback_button().prop("aria-pressed"), "true");
    EXPECT_EQ(counter(), "4 | 7");
    EXPECT_TRUE(socket->of_type("js").size() <= 1) << "at most the tree's scroll: nothing is shown anew";
    press(playback_button());
    EXPECT_EQ(playback_button().prop("outline"), true);
    EXPECT_EQ(counter(), "1 | 2");
    EXPECT_EQ(step(), "x");
}

TEST_F(LessonPlaybackTest, NextPreviousFirstAndLastWalkTheWholeLessonWithTheTreeFollowing) {
    select("a");
    press(playback_button());
    ui->tree_tabs.lesson_tree.prop("expanded", Json::array());
    struct Move {
        const char* button;
        const char* name;
        const char* step;
        const char* counter;
    };
    const Move moves[] = {
        {"next", "click", "F", "3 | 7"},     {"next", "click", "x", "4 | 7"},     {"next", "click", "y", "5 | 7"},
        {"next", "click", "b", "6 | 7"},     {"next", "click", "E", "7 | 7"},     {"next", "click", "E", "7 | 7"},
        {"previous", "click", "b", "6 | 7"}, {"previous", "click", "y", "5 | 7"}, {"previous", "first", "rootlesson", "1 | 7"},
        {"previous", "click", "rootlesson", "1 | 7"}, {"next", "last", "E", "7 | 7"},
    };
    for (const Move& move : moves) {
        press(std::string(move.button) == "next" ? ui->tools.next_button : ui->tools.previous_button, move.name);
        EXPECT_EQ(step(), move.step) << move.button << " " << move.name;
        EXPECT_EQ(counter(), move.counter) << move.step;
        EXPECT_EQ(selected(), move.step);
    }
    EXPECT_TRUE(expanded("F")) << "opened as the walk entered it";
    EXPECT_TRUE(expanded("rootlesson"));
}

TEST_F(LessonPlaybackTest, AnEditKeepsTheWalkOnItsStepOrGoesOnToTheNextOne) {
    select("x");
    press(playback_button());
    // The step deleted: the next one is shown and counted.
    press(ui->tool_columns.lesson.delete_button);
    EXPECT_EQ(step(), "y");
    EXPECT_EQ(selected(), "y");
    EXPECT_EQ(counter(), "4 | 6");
    // The step moved out of its folder: still the step, counted where it stands.
    press(ui->tool_columns.lesson.move_up_button);
    EXPECT_EQ(step(), "y");
    EXPECT_EQ(counter(), "3 | 6");
    press(ui->tools.next_button);
    EXPECT_EQ(step(), "F");
    EXPECT_EQ(counter(), "4 | 6");
}

TEST_F(LessonPlaybackTest, ABuildOfThePageComesBackToTheStepOnTheLessonTab) {
    select("y");
    press(playback_button());
    // A reload: a new page, built over the same program state.
    ui.reset();
    page->close();
    page = std::make_shared<toolkit::Page>(loop, "reloaded");
    socket = std::make_shared<toolkit::testing::RecordingSocket>();
    build_and_connect();
    settle();
    EXPECT_EQ(ui->tree_tabs.shown_tab(), "l");
    EXPECT_EQ(step(), "y");
    EXPECT_EQ(counter(), "5 | 7");
    EXPECT_EQ(playback_button().prop("outline"), false);
}

}  // namespace
}  // namespace kestrova::ui
