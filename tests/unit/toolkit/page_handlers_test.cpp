// The forms a handler may take at the element and at a timer, and the scripts a
// page calls with arguments.
#include "toolkit/page.hpp"

#include "page_fixture.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrova::toolkit {
namespace {

using testing::run_until;
using testing::settle;
using namespace std::chrono_literals;

// Connecting first renders the page and then attaches the recording socket, so tests that add
// elements before connect() have them in the initial data, and later changes show up as messages
// on the socket.
class PageHandlersTest : public testing::PageFixture {};

// Covers a coroutine with and without the event, a plain function with and without it, and an
// EventHandler object. Each pushes its own mark into seen, so the final comparison checks both
// that each ran once and that they ran in the order of the on() calls.
TEST_F(PageHandlersTest, EveryHandlerFormRunsInTheOrderItWasAdded) {
    auto& input = page->add("q-input");
    std::vector<std::string> seen;
    input.on("update:modelValue", [&](EventArgs event) -> boost::asio::awaitable<void> {
        seen.push_back("coroutine " + event.text());
        co_return;
    });
    input.on("update:modelValue", [&]() -> boost::asio::awaitable<void> {
        seen.push_back("coroutine");
        co_return;
    });
    input.on("update:modelValue", [&](const EventArgs& event) { seen.push_back("plain " + event.text()); });
    input.on("update:modelValue", [&] { seen.push_back("plain"); });
    EventHandler stored = [&](EventArgs event) -> boost::asio::awaitable<void> {
        seen.push_back("stored " + event.name);
        co_return;
    };
    input.on("update:modelValue", stored);
    connect();

    event(input, "update:modelValue", Json::array({"текст"}));
    // The handlers need the loop to run, so the test waits for five marks before it compares them.
    ASSERT_TRUE(run_until(loop, [&] { return seen.size() == 5; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"coroutine текст", "coroutine", "plain текст", "plain",
                                              "stored update:modelValue"}));
    // Five handlers on one event still give a single entry in the element's record.
    EXPECT_EQ(input.record()["events"], Json::array({"update:modelValue"}));
}

TEST_F(PageHandlersTest, AFailingPlainHandlerLeavesThePageWorkingAndItsChangesAreSent) {
    auto& button = page->add("q-btn");
    auto& label = page->add("div");
    int calls = 0;
    // The label changes before the throw, so the first click leaves a change behind even though
    // its handler fails.
    button.on("click", [&] {
        label.text(std::to_string(++calls));
        if (calls == 1) throw std::runtime_error("сбой");
    });
    connect();
    event(button, "click");
    event(button, "click");
    ASSERT_TRUE(run_until(loop, [&] { return calls == 2; }));
    settle(loop);
    std::vector<std::string> texts;
    for (const auto& message : socket->of_type("update"))
        for (const auto& record : message["elements"])
            if (record["id"] == label.id()) texts.push_back(record["text"]);
    ASSERT_FALSE(texts.empty());
    // Only the last text is checked, because the changes to "1" and "2" may travel in one update
    // or in two.
    EXPECT_EQ(texts.back(), "2");
}

// The handlers of one event start one after another: the later ones find out whether
// an earlier one took their element away or closed the page.
TEST_F(PageHandlersTest, NoHandlerStartsAfterAnEarlierOneRemovedItsElementOrClosedThePage) {
    auto& removing = page->add("q-btn");
    auto& closing = page->add("q-btn");
    std::vector<std::string> started;
    removing.on("click", [&] {
        started.push_back("remove");
        page->root().remove(removing);
    });
    removing.on("click", [&] { started.push_back("after remove"); });
    closing.on("click", [&] {
        started.push_back("close");
        page->close();
    });
    closing.on("click", [&] { started.push_back("after close"); });
    connect();
    // The removal comes first and is settled before the second click: closing ends the page, and
    // "close" in the result also shows that the page still took events after losing an element.
    event(removing, "click");
    settle(loop);
    event(closing, "click");
    settle(loop);
    EXPECT_EQ(started, (std::vector<std::string>{"remove", "close"}));
}

TEST_F(PageHandlersTest, TimersTakeADurationAndEitherHandlerForm) {
    connect();
    std::vector<std::string> ran;
    // Taken before the timer is set, so the measured wait can't come out shorter than the timer's
    // own and the check for at least 40 ms holds on a slow machine too.
    const auto started = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration plain_waited{};
    page->timer(40ms, [&] {
        ran.push_back("plain");
        plain_waited = std::chrono::steady_clock::now() - started;
    });
    page->timer(std::chrono::seconds(0), [&]() -> boost::asio::awaitable<void> {
        ran.push_back("coroutine");
        co_return;
    });
    page->timer(-5ms, [&] { ran.push_back("past"); });  // runs at once
    // The loop hasn't run since the timers were set, so even those with a zero or negative
    // duration are still pending: timer() doesn't finish a handler inside the call.
    EXPECT_EQ(page->pending_timers(), 3u);
    ASSERT_TRUE(run_until(loop, [&] { return page->pending_timers() == 0 && ran.size() == 3; }));
    // The order of "coroutine" and "past" is left open; only the 40 ms timer has to come last.
    EXPECT_EQ(ran.back(), "plain");
    EXPECT_GE(plain_waited, 40ms);

    // An hour is far beyond what the test waits, so the pending count can reach zero only because
    // close() ends the timer, and the unchanged size of ran shows that its handler didn't run.
    page->timer(1h, [&] { ran.push_back("never"); });
    page->close();
    ASSERT_TRUE(run_until(loop, [&] { return page->pending_timers() == 0; }));
    EXPECT_EQ(ran.size(), 3u);
}

// The code of call_js, as the client would run it: "(<function>)(<arguments>)".
// The arguments read back as a JSON list are the values given.
Json arguments_of(const std::string& code, std::string_view function) {
    // With the function "f" and the code "(f)(1,2)", head is "(f)(" with 4 characters, and the 8 -
    // 4 - 1 = 3 characters after it, "1,2", parse as [1,2].
    const std::string head = "(" + std::string(function) + ")(";
    // A mismatch gives a string instead of a list, so the caller's comparison with an array fails
    // and prints the code. An empty code already fails the prefix check, so back() isn't reached.
    if (code.rfind(head, 0) != 0 || code.back() != ')') return "not a call: " + code;
    return Json::parse("[" + code.substr(head.size(), code.size() - head.size() - 1) + "]");
}

TEST_F(PageHandlersTest, CallJsPassesEachArgumentAsOneLiteral) {
    connect();
    constexpr std::string_view show = "(text, size, options) => show(text, size, options)";
    // Holds what could end a literal or a script early: both quotes, a bracket, a comment start, a
    // line break, a closing script tag and a line separator. Reading back the same value shows
    // that it stayed one argument.
    const std::string hostile = "'); alert(1); //\"\n</script>\u2028";
    const Json options = {{"color", "#ff0000"}, {"list", {1, 2.5, nullptr, true}}};
    page->call_js(show, hostile, 12, options);
    page->call_js("() => reset()");
    page->call_js("(a, b) => f(a, b)", std::string_view("вид"), "текст");
    settle(loop);

    const auto scripts = socket->of_type("js");
    ASSERT_EQ(scripts.size(), 3u);
    EXPECT_EQ(arguments_of(scripts[0]["code"], show), Json::array({hostile, 12, options}));
    EXPECT_EQ(scripts[1]["code"], "(() => reset())()");
    EXPECT_EQ(arguments_of(scripts[2]["code"], "(a, b) => f(a, b)"), Json::array({"вид", "текст"}));
    EXPECT_FALSE(scripts[0].contains("request"));  // not awaited
}

}  // namespace
}  // namespace kestrova::toolkit
