// A page whose client does not keep up: its events are handled a few at a time,
// the rest wait in order up to a bound; its changes wait while the socket is busy
// and later changes of the same elements join them.
#include "toolkit/page.hpp"

#include "log_capture.hpp"
#include "page_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace kestrova::toolkit {
namespace {

using testing::settle;
using namespace std::chrono_literals;

// A button whose handler notes its argument and waits for the client to answer a
// script, as one that captures the page's state does; and an input beside it.
class PageEventsTest : public testing::PageFixture {
protected:
    void SetUp() override {
        button = &page->add("q-btn");
        button->on("click", [this](EventArgs event) -> boost::asio::awaitable<void> {
            started.push_back(event.text());
            co_await page->eval_js("answer()", 60s);
        });
        input = &page->add("q-input").prop("modelValue", "");
        connect();
    }

    void click(const std::string& text) { event(*button, "click", Json::array({text})); }
    // Answers the nth script the handlers asked for (0: the first).
    void answer(std::size_t nth) {
        const auto request = socket->of_type("js").at(nth)["request"];
        PageTransport::receive(*page, Json({{"type", "js_result"}, {"request", request}, {"value", 1}}).dump());
        settle(loop);
    }

    Element* button = nullptr;
    Element* input = nullptr;
    std::vector<std::string> started;
};

TEST_F(PageEventsTest, AFixedNumberRunAtOnceAndTheRestStartInOrderAsPlacesFree) {
    const std::size_t at_once = Page::events_at_once;
    for (std::size_t i = 0; i < at_once + 2; ++i) click(std::to_string(i));
    event(*input, "update:modelValue", Json::array({"новое"}));
    click("last");
    settle(loop);
    ASSERT_EQ(started.size(), at_once);
    EXPECT_EQ(started.back(), std::to_string(at_once - 1));
    EXPECT_EQ(page->events_waiting(), 4u);
    EXPECT_EQ(input->prop("modelValue"), "");  // behind the clicks sent before it

    // The answers to the scripts pass the waiting events: each frees a place.
    answer(0);
    EXPECT_EQ(started.back(), std::to_string(at_once));
    answer(1);
    EXPECT_EQ(started.back(), std::to_string(at_once + 1));
    EXPECT_EQ(input->prop("modelValue"), "");
    // The input's value takes no place: it is stored, and the last click starts.
    answer(2);
    EXPECT_EQ(input->prop("modelValue"), "новое");
    EXPECT_EQ(started.back(), "last");
    EXPECT_EQ(started.size(), at_once + 3);
    EXPECT_EQ(page->events_running(), at_once);
    EXPECT_EQ(page->events_waiting(), 0u);
}

struct Flood {
    const char* what;
    std::size_t sent;
    std::size_t text_size;
    std::size_t waiting;
};

class PageEventBoundTest : public PageEventsTest, public ::testing::WithParamInterface<Flood> {};

constexpr std::size_t big_text = 1300 * 1024;
INSTANTIATE_TEST_SUITE_P(Bounds, PageEventBoundTest,
                         ::testing::Values(Flood{"count", Page::waiting_events_limit + 3, 10,
                                                 Page::waiting_events_limit},
                                           Flood{"size", 5, big_text, Page::waiting_events_bytes / big_text}),
                         [](const ::testing::TestParamInfo<Flood>& flood) { return std::string(flood.param.what); });

TEST_P(PageEventBoundTest, BeyondItEventsAreDroppedWithAWarningAndClosingDropsTheRest) {
    const Flood& flood = GetParam();
    for (std::size_t i = 0; i < Page::events_at_once; ++i) click("running");
    settle(loop);
    test::LogCapture log;
    for (std::size_t i = 0; i < flood.sent; ++i) click(std::string(flood.text_size, 'w'));
    EXPECT_EQ(page->events_waiting(), flood.waiting);
    const auto lines = log.lines();
    const auto dropped = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("warning") && line.find("отброшено") != std::string::npos;
    });
    EXPECT_EQ(static_cast<std::size_t>(dropped), flood.sent - flood.waiting);
    // The user is told, once for the whole flood, not once per event dropped.
    const auto toasts = socket->of_type("notify");
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0]["level"], "negative");
    EXPECT_EQ(toasts[0]["text"], "Действие не выполнено: программа не успевает, повторите его");

    page->close();
    settle(loop);
    EXPECT_EQ(started.size(), Page::events_at_once);
    EXPECT_EQ(page->events_waiting(), 0u);
}

class PageUpdatesTest : public testing::PageFixture {
protected:
    void SetUp() override {
        label = &page->add("div");
        other = &page->add("div");
        connect();
        socket->busy = true;
    }
    [[nodiscard]] std::vector<int> ids_sent() const {
        std::vector<int> out;
        for (const auto& message : socket->of_type("update")) {
            for (const auto& record : message["elements"]) out.push_back(record["id"]);
            for (const auto& id : message.value("removed", Json::array())) out.push_back(id);
        }
        return out;
    }

    Element* label = nullptr;
    Element* other = nullptr;
};

TEST_F(PageUpdatesTest, WhileTheSocketIsBusyChangesWaitAndJoinIntoTheLatestRecords) {
    for (int i = 1; i <= 100; ++i) {
        label->text(std::to_string(i));
        settle(loop);
    }
    other->text("x");
    settle(loop);
    EXPECT_TRUE(socket->sent.empty());

    socket->drain();
    ASSERT_EQ(socket->types(), std::vector<std::string>{"update"});
    EXPECT_EQ(texts_sent(*label), std::vector<std::string>{"100"});
    EXPECT_EQ(texts_sent(*other), std::vector<std::string>{"x"});
}

TEST_F(PageUpdatesTest, AMessageAfterHeldChangesSendsThemFirst) {
    label->text("новый");
    settle(loop);
    page->run_js("read_the_label()");
    EXPECT_EQ(socket->types(), (std::vector<std::string>{"update", "js"}));
    EXPECT_EQ(texts_sent(*label), std::vector<std::string>{"новый"});
}

TEST_F(PageUpdatesTest, ElementsAddedAndRemovedWhileHeldAreNeverMentioned) {
    std::vector<int> passing;
    for (int i = 0; i < 100; ++i) {
        auto& piece = other->add("span").text("мимолётный");
        passing.push_back(piece.id());
        settle(loop);
        other->remove(piece);
        settle(loop);
    }
    socket->drain();
    const auto sent = ids_sent();
    for (const int id : passing) EXPECT_EQ(std::count(sent.begin(), sent.end(), id), 0) << id;
    EXPECT_EQ(std::count(sent.begin(), sent.end(), other->id()), 1);
}

}  // namespace
}  // namespace kestrova::toolkit
