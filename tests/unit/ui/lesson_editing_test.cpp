// The lesson tab's handlers on a real page: what reaches the lesson from the upload
// box, and the rename dialog working on the item selected when it was opened.
#include "lesson/lesson_tree.hpp"
#include "log_capture.hpp"
#include "main_page_fixture.hpp"
#include "models/tree_lookup.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kestrova::ui {
namespace {

namespace fs = std::filesystem;
using testing::MainPageFixture;
using toolkit::Json;

constexpr std::string_view small_tree = R"([
  {"id": "t1", "label": "Введение", "url": null, "type": "folder", "parent": null, "children": [
    {"id": "r101", "label": "Что изучает физика", "url": "/resources/intro/what.html", "type": "lesson", "parent": "t1"}]}
])";

class LessonEditingTest : public ::testing::Test, public MainPageFixture {
public:
    LessonEditingTest() : MainPageFixture(small_tree) { build_and_connect(); }

    // As the upload route hands a file over: whole in a hidden file of the box's
    // folder, removed after the handler unless it took the file.
    void upload(std::string name, std::string content) {
        const toolkit::Element& box = ui->tree_tabs.media_uploader;
        const toolkit::UploadHandler handler = box.upload_handler();
        const fs::path received = box.upload_folder() / ".upload-test";
        std::ofstream(received, std::ios::binary) << content;
        bool done = false;
        spawn([&]() -> boost::asio::awaitable<void> {
            // Made apart from the co_await: GCC 12 destroys a temporary argument of a
            // coroutine call twice when it sits in the co_await expression.
            http::UploadedFile file{std::move(name), "", received};
            auto handled = handler(std::move(file));
            verdict = co_await std::move(handled);
            done = true;
        });
        ASSERT_TRUE(toolkit::testing::run_until(loop, [&] { return done; }));
        fs::remove(received);
        settle();
    }

    [[nodiscard]] const models::List& root_children() const {
        return *lesson::children_of(state.documents.lesson.data->front().mapping());
    }

    // The files of the lesson folder, names only.
    [[nodiscard]] std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(state.run.user_directory))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    [[nodiscard]] std::size_t toasts() const { return socket->of_type("notify").size(); }

    http::UploadVerdict verdict;  // of the last upload
};

TEST_F(LessonEditingTest, AnUploadBecomesAnItemOwningItsFileAndLeavesNothingElseBehind) {
    upload("опыт.webm", "видео");
    ASSERT_EQ(root_children().size(), 1u);
    const models::Mapping& item = root_children().front().mapping();
    EXPECT_EQ(models::node_text(item, "type"), "video");
    EXPECT_EQ(models::node_text(item, "url"), state.run.user_directory + "/опыт.webm");
    std::ifstream in(state.run.user_directory + "/опыт.webm");
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "видео");
    EXPECT_EQ(files(), (std::vector<std::string>{"my_lesson.m", "опыт.webm"}));
    ASSERT_EQ(toasts(), 1u);
    EXPECT_EQ(socket->of_type("notify").front()["text"], "Вы добавили «опыт.webm» в «Мой урок»");
}

TEST_F(LessonEditingTest, KindsTheLessonCannotShowAndRefusedNamesLeaveTheFolderAsItWas) {
    struct Case {
        std::string name;
        std::size_t toasts;  // a refused name is told, an unknown kind is not
    };
    for (const Case& c : {Case{"отчёт.pdf", 0}, Case{"A.JPG", 0}, Case{".hidden.png", 1}}) {
        socket->sent.clear();
        upload(c.name, "байты");
        EXPECT_TRUE(root_children().empty()) << c.name;
        EXPECT_TRUE(files().empty()) << c.name;
        EXPECT_EQ(toasts(), c.toasts) << c.name;
    }
}

TEST_F(LessonEditingTest, AnUploadThatCannotBeWrittenChangesNothingAndIsLogged) {
    test::LogCapture log;
    fs::remove_all(state.run.user_directory);
    upload("фото.png", "байты");
    EXPECT_TRUE(root_children().empty());
    EXPECT_EQ(toasts(), 0u);
    EXPECT_TRUE(verdict.refused());
    EXPECT_EQ(verdict.reason, "Не удалось сохранить файл");
    EXPECT_FALSE(fs::exists(state.run.user_directory));
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "error Ошибка записи " + state.run.user_directory + "/фото.png");
}

TEST_F(LessonEditingTest, AnUploadOutlivesAPageBuiltWhileItArrives) {
    // The box writes the file as it arrives, hidden in the lesson folder; meanwhile a
    // second tab builds the page, which tidies the folder after reading the lesson file.
    ASSERT_TRUE(state.documents.lesson.save(state.run.lesson_file()));
    const toolkit::UploadHandler handler = ui->tree_tabs.media_uploader.upload_handler();
    const fs::path arriving = state.run.user_directory + "/.upload-Ab12Cd";
    std::ofstream(arriving, std::ios::binary) << "видео";
    auto second_tab = std::make_shared<toolkit::Page>(loop, "second");
    const std::shared_ptr<MainPage> second = build_main_page(*second_tab, state);
    ASSERT_TRUE(fs::exists(arriving));

    bool done = false;
    spawn([&]() -> boost::asio::awaitable<void> {
        http::UploadedFile file{"опыт.webm", "", arriving};
        auto handled = handler(std::move(file));
        verdict = co_await std::move(handled);
        done = true;
    });
    ASSERT_TRUE(toolkit::testing::run_until(loop, [&] { return done; }));

    EXPECT_FALSE(verdict.refused()) << verdict.reason;
    ASSERT_EQ(root_children().size(), 1u);
    EXPECT_EQ(models::node_text(root_children().front().mapping(), "url"), state.run.user_directory + "/опыт.webm");
    EXPECT_EQ(files(), (std::vector<std::string>{"my_lesson.m", "опыт.webm"}));
}

TEST_F(LessonEditingTest, RenameAppliesTheAnswerToTheItemSelectedWhenTheDialogOpened) {
    upload("первый.png", "1");
    upload("второй.png", "2");
    const std::string first(lesson::id_of(root_children()[0]));
    const std::string second(lesson::id_of(root_children()[1]));
    toolkit::Element& tree = ui->tree_tabs.lesson_tree;
    event(tree, "update:selected", Json::array({first}));
    settle();
    event(ui->tool_columns.lesson.rename_button, "click");
    settle();
    ASSERT_TRUE(ui->dialogs.rename.dialog.is_open());
    EXPECT_EQ(ui->dialogs.rename.input.prop("modelValue"), "первый.png");

    event(tree, "update:selected", Json::array({second}));
    settle();
    ui->dialogs.rename.dialog.submit("Новое имя");
    settle();
    EXPECT_EQ(models::node_text(root_children()[0].mapping(), "label"), "Новое имя");
    EXPECT_EQ(models::node_text(root_children()[1].mapping(), "label"), "второй.png");
}

}  // namespace
}  // namespace kestrova::ui
