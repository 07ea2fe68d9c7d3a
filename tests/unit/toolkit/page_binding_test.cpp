/*
 * Checks page bindings, each a pair of functions: one reads a value, the other applies it to the
 * page. The tests change the source in a click handler, through an event from the client or before
 * rendering, then look at the elements and at what the recording socket was sent. Those that send
 * events build the page and its bindings first, then connect, and let the loop settle before they
 * check.
 */
#include "toolkit/page.hpp"

#include "page_fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrova::toolkit {
namespace {

using testing::RecordingSocket;
using testing::settle;

class PageBindingTest : public testing::PageFixture {};

TEST_F(PageBindingTest, AppliesAtOnceAndTheInitialDataCarriesTheValue) {
    std::string counter = "1 | 4";
    auto& label = page->add("div");
    page->bind([&] { return Json(counter); }, [&](const Json& v) { label.text(v.get<std::string>()); });
    // bind() has applied the value already, before any rendering or connection.
    EXPECT_EQ(label.text(), "1 | 4");

    counter = "2 | 4";  // changed while building: render reads it again
    const Json data = PageTransport::render(*page);
    // Stays false also when the label has no record at all, so a missing element fails the test
    // too.
    bool found = false;
    for (const auto& record : data["elements"])
        if (record["id"] == label.id()) found = record["text"] == "2 | 4";
    EXPECT_TRUE(found);
}

TEST_F(PageBindingTest, AChangeMadeByAHandlerThatTouchesNoElementIsSent) {
    std::string counter = "1 | 4";
    auto& label = page->add("div");
    auto& button = page->add("q-btn");
    page->bind([&] { return Json(counter); }, [&](const Json& v) { label.text(v.get<std::string>()); });
    button.on("click", [&](EventArgs) -> boost::asio::awaitable<void> {
        // Only a local variable changes, which the page cannot notice by itself. The new text is
        // found because the source is read again after the handler.
        counter = "2 | 4";
        co_return;
    });
    connect();

    event(button, "click", Json::array());
    settle(loop);
    EXPECT_EQ(texts_sent(label), std::vector<std::string>{"2 | 4"});

    // Nothing changed: nothing more is sent, however often the page flushes.
    event(button, "click", Json::array());
    settle(loop);
    // An explicit flush must not repeat the text either; the list still holds the one entry from
    // the first click.
    page->update();
    EXPECT_EQ(texts_sent(label), std::vector<std::string>{"2 | 4"});
}

TEST_F(PageBindingTest, AValueTheUserSetIsASourceEvenWithoutAHandler) {
    auto& tabs = page->add("q-tabs").prop("modelValue", "t");
    auto& panels = page->add("q-tab-panels").prop("modelValue", "t");
    page->bind([&] { return tabs.prop("modelValue"); }, [&](const Json& v) { panels.prop("modelValue", v); });
    connect();

    // No handler is registered for the tabs. The event itself stores "b" as their modelValue, and
    // the binding carries it to the panels.
    event(tabs, "update:modelValue", Json::array({"b"}));
    settle(loop);
    EXPECT_EQ(panels.prop("modelValue"), "b");
    const auto updates = socket->of_type("update");
    // ASSERTs, because the lines below index into the updates and their elements.
    ASSERT_EQ(updates.size(), 1u);
    ASSERT_EQ(updates[0]["elements"].size(), 1u);  // the user's own tab is not echoed
    EXPECT_EQ(updates[0]["elements"][0]["id"], panels.id());
}

TEST_F(PageBindingTest, AFailingHandlerStillReachesTheBindings) {
    bool flag = false;
    auto& box = page->add("div");
    auto& button = page->add("q-btn");
    page->bind([&] { return Json(flag); }, [&](const Json& v) { box.visible(v.get<bool>()); });
    button.on("click", [&](EventArgs) -> boost::asio::awaitable<void> {
        // Set before the throw, so the page has a change to show although the handler fails.
        flag = true;
        throw std::runtime_error("сбой");
        // Never reached, but it makes the lambda a coroutine, so the exception is raised inside
        // the coroutine and not by a plain call.
        co_return;
    });
    connect();

    event(button, "click", Json::array());
    settle(loop);
    EXPECT_TRUE(box.visible());
    EXPECT_EQ(socket->of_type("update").size(), 1u);
}

TEST_F(PageBindingTest, AnApplyThatSendsAScriptDoesNotComeBackIntoTheBindings) {
    int value = 1;
    int applied = 0;
    auto& button = page->add("q-btn");
    page->bind([&] { return Json(value); }, [&](const Json& v) {
        ++applied;
        // If this flush ran the bindings again, the apply would be entered a second time from
        // within itself.
        page->run_js("show(" + v.dump() + ")");  // flushes the updates on its way
    });
    button.on("click", [&](EventArgs) -> boost::asio::awaitable<void> {
        ++value;
        co_return;
    });
    connect();
    // bind() has already applied the value 1 while the page was built; from here only the click is
    // counted.
    applied = 0;

    event(button, "click", Json::array());
    settle(loop);
    EXPECT_EQ(applied, 1);
    ASSERT_EQ(socket->of_type("js").size(), 2u);  // at build and after the click
    // The click raised the value from 1 to 2, so the second script carries the new value.
    EXPECT_EQ(socket->of_type("js")[1]["code"], "show(2)");
}

}  // namespace
}  // namespace kestrova::toolkit
