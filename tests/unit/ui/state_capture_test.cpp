/*
 * Checks how the state of a shown resource page is captured and put back. A capture sends a script
 * to the page, waits for the answer in a coroutine and stores the cleaned text under the current
 * node's key; a restore sends a script that carries the stored text. Product nodes and lesson
 * items keep their texts in two maps, resource_states and lesson_states. The fixture plays the
 * browser, with answer and answers setting its reply. A node has to be current first, and a
 * capture also needs a frame on the page.
 */
#include "ui/resource_state/state_capture.hpp"
#include "ui/resource_state/state_text_cleaning.hpp"

#include "log_capture.hpp"
#include "navigation_fixture.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace kestrova::ui {
namespace {

using testing::NavigationFixture;
using testing::PageAnswers;
using toolkit::Json;
using toolkit::PageTransport;

struct StateCaptureTest : ::testing::Test, NavigationFixture {
    StateCaptureTest() { build_and_connect(); }

    void show(const std::string& id) {
        in_handler([this, id] { ui->navigator.open_product_node(id); });
    }
    // Runs the capture to its end; its result.
    bool capture(bool is_lessons = false) {
        bool result = false;
        // The coroutine writes to result by reference, so it has to end before this function
        // returns; the check reports a run that did not finish.
        EXPECT_TRUE(run_handler([this, is_lessons, &result]() -> boost::asio::awaitable<void> {
            result = co_await ui->capture.capture(is_lessons ? StateTree::lesson : StateTree::products);
        }));
        return result;
    }
    bool restore(bool is_lessons = false) {
        bool result = false;
        // A restore waits for nothing, so a plain handler is enough. Its result says whether a
        // restore was arranged, not whether the page took the text.
        in_handler([&] { result = ui->capture.restore(is_lessons ? StateTree::lesson : StateTree::products); });
        return result;
    }
    void add_lesson_item(const std::string& id, const std::string& url) {
        auto item = testing::parsed(R"({"label": "Пункт", "parent": "rootlesson"})");
        item.mapping().set("id", id);
        item.mapping().set("url", url);
        // Goes straight into the data under the first top-level item, without opening it; tests
        // make it current by setting cur_id.
        state.documents.lesson.data->front().mapping().find("children")->list().push_back(item);
    }
};

TEST_F(StateCaptureTest, WithoutSaveStateNothingIsAskedRestoredOrLogged) {
    show("r101");
    state.flags.resource_states[key("r101")] = "старое";
    // Switched off after an entry is stored, so a restore that ignored the setting would have a
    // text to send and would be noticed.
    state.documents.product.record().fields.set("save_state", false);
    test::LogCapture log;
    EXPECT_FALSE(capture());
    EXPECT_FALSE(restore());
    EXPECT_EQ(captures_asked(), 0u);
    EXPECT_TRUE(restores().empty());
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(state.flags.resource_states.at(key("r101")), "старое");
}

TEST_F(StateCaptureTest, OnlyPagesOfTheProgramsOwnResourceFilesAreAsked) {
    const std::string picture = state.run.user_directory + "/photo.png";
    // The file has to exist, so that the picture is refused for lying outside the program folder
    // and not for being absent.
    std::ofstream(picture) << "png";
    add_lesson_item("les_photo1", picture);
    add_lesson_item("les_page01", "/resources/intro/what.html");
    struct Case {
        bool is_lessons;
        std::string id;
        bool asked;
    };
    const std::vector<Case> cases = {
        {false, "t1", false},                                      // a folder has no address
        {false, "r323", false},                                    // its file is missing
        {false, "r101", true},       {true, "les_photo1", false},  // the user's picture: not under the program's folder
        {true, "rootlesson", false}, {true, "les_page01", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // A frame is shown whatever the node, so only the address decides.
        in_handler([this] { ui->views.show_frame("http://localhost:8123/resources/intro/what.html", "x"); });
        (c.is_lessons ? state.documents.lesson : state.documents.product_tree).cur_id = models::Value(c.id);
        // The counter runs on over all cases, so each is measured from its own start: a refused
        // case adds 0, an accepted one 1.
        const std::size_t asked = captures_asked();
        EXPECT_EQ(capture(c.is_lessons), c.asked);
        EXPECT_EQ(captures_asked(), asked + (c.asked ? 1 : 0));
    }
}

TEST_F(StateCaptureTest, NoFrameInThePageMeansNothingToAsk) {
    show("r101");
    // The current node stays r101, whose address would pass, so the missing frame is the one thing
    // that stops the capture. That is no failure, hence the empty log.
    in_handler([this] { ui->views.frame_holder.clear(); });
    test::LogCapture log;
    EXPECT_FALSE(capture());
    EXPECT_EQ(captures_asked(), 0u);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(StateCaptureTest, ATextAnswerIsStoredCleanedAndOtherAnswersKeepTheEarlierEntry) {
    show("r101");
    struct Case {
        Json answer;
        std::string stored;
    };
    // The cases share one entry and run in order. The first turns the line break and indent into
    // one space and puts a backslash before the apostrophe. The empty text, the number and null
    // leave that entry as it was, and the last case replaces it, with its tab turned into a space.
    const std::vector<Case> cases = {
        {"{\"a\":\n  \"it's\"}", "{\"a\": \"it\\'s\"}"},
        {"", "{\"a\": \"it\\'s\"}"},  // empty: nothing stored
        {42, "{\"a\": \"it\\'s\"}"},  // not a text
        {nullptr, "{\"a\": \"it\\'s\"}"},
        {"второй\tответ", "второй ответ"},  // a newer capture replaces the older
    };
    test::LogCapture log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.dump());
        answer = c.answer;
        // True means that an answer came, even when it was unusable and nothing was stored.
        EXPECT_TRUE(capture()) << "the page answered";
        EXPECT_EQ(state.flags.resource_states.at(key("r101")), c.stored);
    }
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(state.flags.lesson_states.empty());
}

struct FailedCase {
    PageAnswers answers;
    std::string reason;
};

// GoogleTest finds this by the type of its argument, so it must stay in the namespace of
// FailedCase. Failures then show the reason and not the bytes of the struct.
void PrintTo(const FailedCase& c, std::ostream* out) { *out << c.reason; }

struct FailedCaptureTest : StateCaptureTest, ::testing::WithParamInterface<FailedCase> {};

TEST_P(FailedCaptureTest, LogsThreeWarningsWithinHalfASecondAndKeepsTheEntry) {
    show("r101");
    // An entry from before the capture shows that a failure neither erases nor overwrites what was
    // stored.
    state.flags.resource_states[key("r101")] = "старое";
    answers = GetParam().answers;
    test::LogCapture log;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(capture());
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"warning Ошибка сериализации:", "warning " + GetParam().reason,
                                                     "warning Ресурс: id = r101 url = /resources/intro/what.html"}));
    EXPECT_EQ(state.flags.resource_states.at(key("r101")), "старое");
    // Leaves slack above the half-second limit for a slow machine, yet would catch a capture that
    // waited the limit twice.
    EXPECT_LT(took, std::chrono::milliseconds(900));
    // Only a silent page uses up the whole limit. A page that reports a failure may end the
    // capture sooner, so no lower bound holds for it.
    if (GetParam().answers == PageAnswers::never) {
        EXPECT_GE(took, capture_limit);
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, FailedCaptureTest,
                         ::testing::Values(FailedCase{PageAnswers::with_failure,
                                                      "у страницы ресурса нет App.serializer.serialize()"},
                                           FailedCase{PageAnswers::never, "страница не ответила за 500 мс"}));

TEST_F(StateCaptureTest, TheEntryGoesUnderTheNodeCurrentWhenTheCaptureBegan) {
    show("r101");
    answers = PageAnswers::never;
    bool finished = false;
    // Started without waiting for its end, so the test can act while the capture is suspended. The
    // flag is a local, so the test must see it set before returning.
    spawn([this, &finished]() -> boost::asio::awaitable<void> {
        co_await ui->capture.capture(StateTree::products);
        finished = true;
    });
    // Once the script is out, the capture has begun and its node is settled; moving cur_id before
    // that would test nothing.
    ASSERT_TRUE(drive([this] { return captures_asked() == 1; }));
    state.documents.product_tree.cur_id = models::Value("r102");  // another handler moved on meanwhile
    // The reply has to repeat the request number of the script, which ties an answer to the
    // capture waiting for it.
    const Json request = sent_scripts(scripts::capture_state_js).back()["request"];
    PageTransport::receive(*page, Json({{"type", "js_result"}, {"request", request}, {"value", "первый"}}).dump());
    ASSERT_TRUE(drive([&] { return finished; }));
    EXPECT_EQ(state.flags.resource_states.at(key("r101")), "первый");
    EXPECT_EQ(state.flags.resource_states.count(key("r102")), 0u);
}

TEST_F(StateCaptureTest, ARestoreIsArrangedOnlyForAStoredState) {
    show("r101");
    EXPECT_FALSE(restore()) << "nothing stored";
    state.flags.resource_states[key("r101")] = "";
    EXPECT_FALSE(restore()) << "an empty entry";
    show("t1");
    // The folder is given an entry on purpose: the refusal then comes from its having no resource
    // address, not from a missing state.
    state.flags.resource_states[key("t1")] = "папка";
    EXPECT_FALSE(restore()) << "a folder";
    EXPECT_TRUE(restores().empty());

    show("r101");
    // Stored in the cleaned form a capture would leave, and expected back on the page as the
    // original text.
    state.flags.resource_states[key("r101")] = clean_state_text("ресурс");
    EXPECT_TRUE(restore());
    ASSERT_EQ(restores().size(), 1u);
    EXPECT_EQ(restored_text(restores().back()), "ресурс");
}

TEST_F(StateCaptureTest, TheLessonItemAndTheProductNodeKeepTwoStates) {
    // The item has the same address as r101, so a state filed by address would mix the two up.
    add_lesson_item("les_page01", "/resources/intro/what.html");
    show("r101");
    state.documents.lesson.cur_id = models::Value("les_page01");
    answer = "в продукте";
    EXPECT_TRUE(capture(false));
    answer = "в уроке";
    EXPECT_TRUE(capture(true));
    EXPECT_EQ(state.flags.resource_states.at(key("r101")), "в продукте");
    EXPECT_EQ(state.flags.lesson_states.at(key("les_page01")), "в уроке");
    EXPECT_TRUE(restore(true));
    EXPECT_EQ(restored_text(restores().back()), "в уроке");
    EXPECT_TRUE(restore(false));
    EXPECT_EQ(restored_text(restores().back()), "в продукте");
}

TEST_F(StateCaptureTest, NoStateTextLeavesItsStringInTheRestoreScript) {
    show("r101");
    // These texts hold what could end or break a string in a script: quotes, a backslash, a
    // closing script tag, backticks and the separators U+2028 and U+2029. The separator text is
    // split into pieces because b and c are hex digits and would otherwise be read as part of the
    // escape before them.
    const std::vector<std::string> answers_given = {
        "'); window.hacked = true; ('",
        "\"); window.hacked = true; (\"",
        "\\'); window.hacked = true; //",
        "</script><script>window.hacked = true</script>",
        "a\xE2\x80\xA8"
        "b\xE2\x80\xA9"
        "c",
        "`${window.hacked = true}`",
    };
    // The script has the form (function)(literal). Cutting off this head and the final bracket
    // leaves the literal: with a head of 40 characters and a script of 49, the 8 in between.
    const std::string head = "(" + std::string(scripts::restore_state_js) + ")(";
    for (const auto& given : answers_given) {
        SCOPED_TRACE(given);
        answer = given;
        ASSERT_TRUE(capture());
        ASSERT_TRUE(restore());
        const std::string script = restores().back();
        const std::string literal = script.substr(head.size(), script.size() - head.size() - 1);
        ASSERT_EQ(script.back(), ')');
        // One JSON string, nothing after it, plain ASCII: the script reads the text and no more.
        const Json parsed = Json::parse(literal);
        ASSERT_TRUE(parsed.is_string());
        // Cleaning has already changed the text before it was stored, so the expected value is
        // derived from the cleaned text and not from the answer as given.
        EXPECT_EQ(parsed.get<std::string>(), page_text_of(clean_state_text(given)));
        // A separator such as U+2028 passes only as a six-character escape; its raw bytes E2 80 A8
        // all lie above the range.
        for (const char c : literal)
            EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F);
    }
}

}  // namespace
}  // namespace kestrova::ui
