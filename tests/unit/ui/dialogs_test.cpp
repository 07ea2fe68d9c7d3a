/*
 * Checks the about and rename dialogs by driving a built page with the events a browser would send
 * and then reading the element tree, the log or the dialog's answer. A dialog answers through a
 * coroutine, so each event is followed by settle() before anything is checked. The build date
 * given to the fixture's constructor is the one the about dialog is expected to show.
 */
#include "ui/dialogs/about_dialog.hpp"

#include "log_capture.hpp"
#include "main_page_fixture.hpp"

#include <gtest/gtest.h>

namespace kestrova::ui {
namespace {

using testing::MainPageFixture;
using toolkit::Json;

constexpr std::string_view one_topic =
    R"([{"id": "t1", "label": "Тема", "url": null, "type": "folder", "parent": null}])";

TEST(AboutDialog, TheYearOfTheBuildDate) {
    // Only two digits, two digits and four digits parted by dots give a year. "1.9.2026", letters
    // in place of digits and a single trailing space all give an empty one.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"20.05.2024", "2024"}, {"01.09.2026", "2026"}, {"1.9.2026", ""},    {"2026-09-01", ""},
        {"20.05.24", ""},       {"aa.bb.2024", ""},     {"20.05.2024 ", ""}, {"", ""},
    };
    for (const auto& [date, year] : cases) EXPECT_EQ(build_year(date), year) << date;
    EXPECT_EQ(rights_notice("20.05.2024", "Кестрова"), "© 2024 Кестрова. Все права защищены.");
    // With no year to show, the notice drops the year together with its space, so no gap is left
    // after the sign.
    EXPECT_EQ(rights_notice("весной", "Кестрова"), "© Кестрова. Все права защищены.");
}

struct DialogsTest : ::testing::Test, MainPageFixture {
    DialogsTest() : MainPageFixture(one_topic, "01.09.2026") {}

    toolkit::Element& button(toolkit::Dialog& dialog, std::string_view label) {
        auto* found = testing::find_labelled(dialog.element(), "q-btn", label);
        // The helper returns a reference and so cannot report a miss as null; the exception fails
        // the test that asked.
        if (found == nullptr) throw std::runtime_error("нет кнопки");
        return *found;
    }
    // Opens the dialog as a handler would and keeps its answer.
    void ask(toolkit::Dialog& dialog, std::optional<Json>& answer) {
        // An answer left from an earlier call would otherwise pass for the new one.
        answer.reset();
        // The coroutine is still waiting in result() when ask() returns and writes through the
        // reference later, so the caller's dialog and answer must outlive the closing event.
        spawn([&dialog, &answer]() -> boost::asio::awaitable<void> {
            dialog.open();
            answer = co_await dialog.result();
        });
        settle();
    }
};

TEST_F(DialogsTest, TheAboutDialogNamesTheProductItsBuildAndTheMaker) {
    build();
    const std::string text = testing::joined_text(ui->dialogs.about.element());
    const Maker maker = build_maker();
    // Searching with the newline pins the end of each text: "Версия 1.2.34" would not pass for
    // "Версия 1.2.3".
    for (const std::string& line : {std::string("Интерактивные ресурсы «Физика. 7 класс»"), std::string("Версия 1.2.3"),
                                    std::string("Дата сборки 01.09.2026"), std::string(maker.name),
                                    std::string(maker.address), std::string(maker.site), std::string(maker.email),
                                    "© 2026 " + std::string(maker.name) + ". Все права защищены."})
        EXPECT_NE(text.find(line + "\n"), std::string::npos) << line;
}

TEST_F(DialogsTest, ShowInfoLogsYesAfterOkAndNullAfterAClickBeside) {
    build_and_connect();
    test::LogCapture log;
    auto* info = testing::find_labelled(ui->header.header, "q-btn", "");
    for (auto* element : testing::descendants(ui->header.header))
        if (element->prop("icon") == "info") info = element;
    ASSERT_NE(info, nullptr);

    event(*info, "click");
    settle();
    ASSERT_TRUE(ui->dialogs.about.is_open());
    event(button(ui->dialogs.about, "Ок"), "click");
    settle();
    EXPECT_FALSE(ui->dialogs.about.is_open());

    event(*info, "click");
    settle();
    // Escape or a click beside: the browser closes it and says so.
    event(ui->dialogs.about.element(), "update:modelValue", Json::array({false}));
    settle();
    // The whole list is compared, so a second line logged by either closing would fail too.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"info Окно «О программе» закрыто: Yes",
                                                     "info Окно «О программе» закрыто: null"}));
}

TEST_F(DialogsTest, TheRenameDialogAnswersWithTheTextOrNo) {
    build_and_connect();
    auto& dialog = ui->dialogs.rename.dialog;
    auto& input = ui->dialogs.rename.input;
    EXPECT_EQ(input.prop("placeholder"), "Введите название");
    EXPECT_EQ(input.prop("clearable"), true);
    struct Case {
        Json typed;
        std::string action;
        Json answer;
    };
    const std::vector<Case> cases = {
        {"Мой первый урок", "Ок", "Мой первый урок"},
        {"По клавише", "enter", "По клавише"},
        {"Не нужно", "Отмена", "No"},
        {nullptr, "Ок", ""},  // cleared with its button
        {"", "enter", ""},
    };
    // One dialog serves all the cases in turn, so each must leave it closed and ready to open
    // again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action + " " + c.typed.dump());
        std::optional<Json> answer;
        ask(dialog, answer);
        event(input, "update:modelValue", Json::array({c.typed}));
        if (c.action == "enter") event(input, "keyup.enter", Json::array({{{"key", "Enter"}}}));
        else event(button(dialog, c.action), "click");
        settle();
        // Stops here if no answer came, since the next line dereferences the optional.
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, c.answer);
        EXPECT_FALSE(dialog.is_open());
    }
}

}  // namespace
}  // namespace kestrova::ui
