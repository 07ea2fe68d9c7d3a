// The lesson tab's search field on a real page with a recording socket, over the
// lesson's real index and its worker thread: what the lesson's edits and notes put in
// it, how a hit is shown and opened.
#include "lesson/lesson_search.hpp"
#include "models/whole_file.hpp"
#include "ui/search/lesson_item_search.hpp"
#include "ui/shared/page_scripts.hpp"

#include "main_page_fixture.hpp"

#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrova::ui {
namespace {

using testing::descendants;
using toolkit::Json;

constexpr std::string_view product_tree = R"([
  {"id": "t1", "label": "Введение", "url": null, "type": "folder", "parent": null, "children": [
    {"id": "r101", "label": "Что изучает физика", "url": "/resources/intro/what.html", "type": "lesson", "parent": "t1"}]}
])";

struct LessonSearchTest : ::testing::Test, testing::MainPageFixture {
    LessonSearchTest() : MainPageFixture(product_tree) {
        // Опыты (a folder) holding a note; a resource beside it.
        const std::string note = state.run.user_directory + "/n1.t";
        EXPECT_TRUE(models::write_whole_file(note, "<p>План опыта</p>").ok());
        models::Mapping& root = state.documents.lesson.data->front().mapping();
        root.set("children", testing::parsed(Json::array({
                                 {{"id", "f1"}, {"label", "Опыты"}, {"url", nullptr}, {"type", "folder"},
                                  {"parent", "rootlesson"}, {"icon", "folder"},
                                  {"children", Json::array({{{"id", "n1"}, {"label", "Текстовая заметка"},
                                                             {"url", note}, {"type", "text"}, {"parent", "f1"},
                                                             {"icon", "notes"}}})}},
                                 {{"id", "r1"}, {"label", "Что изучает физика"}, {"url", "/resources/intro/what.html"},
                                  {"type", "resource"}, {"parent", "rootlesson"}, {"icon", "web_asset"}},
                             }).dump()));
        ui = build_main_page(*page, state, nullptr, nullptr, &search);
        connect();
        settle();
    }

    SearchField& field() { return ui->lesson_search.field; }

    // Types the text into the lesson's field and waits until its hits are shown.
    void type(const std::string& text) {
        event(field().input(), "update:modelValue", Json::array({text}));
        ASSERT_TRUE(toolkit::testing::run_until(loop, [&] { return field().results().prop("data-query") == text; }))
            << text;
        settle();
    }
    // Each hit shown as "label / path / marked words".
    std::vector<std::string> hits() {
        std::vector<std::string> out;
        for (auto* element : descendants(const_cast<toolkit::Element&>(field().results()))) {
            if (element->tag() != "q-item" || !element->visible()) continue;
            auto labels = element->children().front()->children();
            if (labels.size() < 3) continue;
            std::string hit = labels[0]->text() + " / " + labels[1]->text() + " /";
            for (auto* part : labels[2]->children())
                if (part->has_class("search-match")) hit += " " + part->text();
            out.push_back(hit);
        }
        return out;
    }
    // As a click on the item in the lesson tree.
    void select(const std::string& id) {
        event(ui->tree_tabs.lesson_tree, "update:selected", Json::array({id}));
        settle();
    }
    void type_into_note(const std::string& html) {
        for (const Json& message : socket->of_type("js"))
            if (message["code"].get<std::string>().find(scripts::clean_note_js) != std::string::npos)
                toolkit::PageTransport::receive(
                    *page, Json({{"type", "js_result"}, {"request", message["request"]}, {"value", "<p>План опыта</p>"}})
                               .dump());
        settle();
        event(ui->views.editor, "update:modelValue", Json::array({html}));
        settle();
    }

    lesson::LessonSearch search{folder.path() / "lesson_search", state.run.user_directory,
                                [this](std::function<void()> work) { boost::asio::post(loop, std::move(work)); }};
};

TEST_F(LessonSearchTest, AWordTypedIntoANoteIsFoundWithItsFoldersAndOpensAsATreeClick) {
    event(ui->tool_columns.lesson.search_button, "click");
    settle();
    ASSERT_TRUE(field().shown());
    // The note as the page build found it.
    type("маятник");
    EXPECT_TRUE(hits().empty());
    type("план");
    EXPECT_EQ(hits(), std::vector<std::string>{"Текстовая заметка / Мой урок › Опыты / План"});

    select("n1");
    type_into_note("<p>План опыта: маятник Фуко</p>");
    type("маятник");
    EXPECT_EQ(hits(), std::vector<std::string>{"Текстовая заметка / Мой урок › Опыты / маятник"});
    EXPECT_FALSE(ui->tree_tabs.lesson_tree.visible());
    // A label is found as well, without a snippet; the lesson root's child has the root as its path.
    type("физика");
    EXPECT_EQ(hits(), std::vector<std::string>{"Что изучает физика / Мой урок /"});

    type("маятник");
    select("r1");
    EXPECT_EQ(state.documents.lesson.cur_id, models::Value("r1"));
    event(field().input(), "keydown.enter.prevent");
    ASSERT_TRUE(toolkit::testing::run_until(loop, [this] { return state.documents.lesson.cur_id == models::Value("n1"); }));
    settle();
    EXPECT_EQ(ui->tree_tabs.lesson_tree.prop("selected"), "n1");
}

TEST_F(LessonSearchTest, TheLessonsEditsReachItsIndex) {
    event(ui->tool_columns.lesson.search_button, "click");
    settle();
    type("папка");
    EXPECT_TRUE(hits().empty());

    in_handler([this] { ui->lesson_editing.add_folder(); });
    type("папк");
    EXPECT_EQ(hits(), std::vector<std::string>{"Новая папка / Мой урок /"});

    // The folder deleted, with the note inside it.
    ui->tree_tabs.lesson_tree.prop("selected", "f1");
    spawn([this]() { return ui->lesson_editing.remove_selected(); });
    settle();
    type("опыта");
    EXPECT_TRUE(hits().empty());
    type("физика");
    EXPECT_EQ(hits(), std::vector<std::string>{"Что изучает физика / Мой урок /"});
}

}  // namespace
}  // namespace kestrova::ui
