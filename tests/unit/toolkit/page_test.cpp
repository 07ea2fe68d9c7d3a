/*
 * Drives a single page without a server: a recording socket keeps what the page sends, and
 * PageTransport plays the browser's side by rendering, attaching, detaching and handing in
 * messages. Element changes are gathered during a turn of the loop and sent as one update at its
 * end, so tests let the loop settle before they look. Rendering draws the line: earlier changes
 * travel in the initial data, later ones become messages that wait for a socket. The test's own
 * thread runs the loop, so handlers can write to its locals without locks.
 */
#include "toolkit/page.hpp"
#include "toolkit/tree_view.hpp"

#include "page_fixture.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <gtest/gtest.h>

namespace kestrova::toolkit {
namespace {

using testing::RecordingSocket;
using testing::run_until;
using testing::settle;
using namespace std::chrono_literals;

class PageTest : public testing::PageFixture {};

TEST_F(PageTest, ChangedElementIsSentWholeOnceAtTheEndOfTheTurn) {
    auto& button = page->add("q-btn").props({{"icon", "brush"}, {"color", "red"}}).text("Старт");
    connect();

    button.prop("color", "green");
    button.text("Стоп");
    button.classes("q-ma-md");
    // The three changes above have only marked the button. Sending at once would make three
    // messages of what the client can apply as one.
    EXPECT_TRUE(socket->sent.empty());  // not before the turn ends
    settle(loop);

    ASSERT_EQ(socket->types(), std::vector<std::string>{"update"});
    const Json& elements = socket->sent[0]["elements"];
    ASSERT_EQ(elements.size(), 1u);
    // The icon did not change but is sent as well: an update carries the whole element, so the
    // client can replace its record without merging.
    EXPECT_EQ(elements[0]["props"], Json({{"icon", "brush"}, {"color", "green"}}));
    EXPECT_EQ(elements[0]["text"], "Стоп");
    EXPECT_EQ(elements[0]["classes"], "q-ma-md");
}

TEST_F(PageTest, NewChildrenTravelWithTheirParentAndRemovedOnesAreNamed) {
    auto& list = page->add("div");
    auto& old_item = list.add("span").text("старый");
    connect();

    // Taken before clear(), since the reference is not to be relied on once its element has been
    // removed.
    const int old_id = old_item.id();
    list.clear();
    auto& item = list.add("q-card");
    auto& inner = item.add("q-img").prop("src", "/a.jpg");
    settle(loop);

    ASSERT_EQ(socket->of_type("update").size(), 1u);
    const Json message = socket->of_type("update")[0];
    // A set, because the order of the records within the message is not part of what is checked.
    // The new card brings its own child along, so both ids appear beside the parent's.
    std::set<int> sent;
    for (const auto& record : message["elements"]) sent.insert(record["id"].get<int>());
    EXPECT_EQ(sent, (std::set<int>{list.id(), item.id(), inner.id()}));
    // A removed element is named by its id alone and has no record among the elements.
    EXPECT_EQ(message["removed"], Json::array({old_id}));
}

TEST_F(PageTest, MessagesMadeBeforeTheClientConnectsGoOutOnConnectInOrder) {
    auto& label = page->add("div").text("a");
    page->run_js("first()");
    label.text("b");  // while building: the initial data carries it
    page->notify("Готово");
    page->run_js("second()");
    const Json data = PageTransport::render(*page);
    for (const auto& record : data["elements"]) {
        if (record["id"] == label.id()) {
            EXPECT_EQ(record["text"], "b");
        }
    }

    // From here on a change can no longer join the HTML, so it has to become a message in the
    // queue.
    label.text("c");      // after the HTML went out: an update
    page->run_js("third()");
    settle(loop);
    // Five messages: first(), the toast, second(), the update to "c" and third(). The change to
    // "b" is not among them because the initial data already holds it.
    EXPECT_EQ(page->queued(), 5u);

    // Attaching sends the queue at once, so the socket can be read without another turn of the
    // loop.
    PageTransport::attach(*page, socket);
    ASSERT_EQ(socket->types(), (std::vector<std::string>{"js", "notify", "js", "update", "js"}));
    EXPECT_EQ(socket->sent[0]["code"], "first()");
    EXPECT_EQ(socket->sent[2]["code"], "second()");
    EXPECT_EQ(socket->sent[3]["elements"][0]["text"], "c");
    EXPECT_EQ(socket->sent[4]["code"], "third()");
    EXPECT_EQ(page->queued(), 0u);
}

TEST_F(PageTest, UpdatesPrecedeTheScriptQueuedAfterThem) {
    auto& label = page->add("div");
    connect();
    label.text("новый");
    // The script must find the new text on the client. Pending changes are therefore sent ahead of
    // it, although both are made in the same turn.
    page->run_js("read_the_label()");
    settle(loop);
    EXPECT_EQ(socket->types(), (std::vector<std::string>{"update", "js"}));
}

TEST_F(PageTest, UserChangedPropsAreStoredWithoutEcho) {
    struct Case {
        std::string tag, event, prop;
        Json value;
    };
    // The part of the event name after "update:" is the prop to store. The tab panels report
    // "model-value", which has to land in the same "modelValue" prop as the other spelling.
    const std::vector<Case> cases = {
        {"q-tree", "update:selected", "selected", "n2"},
        {"q-tree", "update:expanded", "expanded", Json::array({"n1", "n2"})},
        {"q-tabs", "update:modelValue", "modelValue", "b"},
        {"q-tab-panels", "update:model-value", "modelValue", "l"},
        {"q-editor", "update:modelValue", "modelValue", "<p>текст</p>"},
        {"q-knob", "update:modelValue", "modelValue", 7},
        {"q-slider", "update:modelValue", "modelValue", 1200},
        {"q-color", "update:modelValue", "modelValue", "#ff0000"},
    };
    std::vector<Element*> elements;
    for (const auto& c : cases) elements.push_back(&page->add(c.tag));
    connect();

    for (std::size_t i = 0; i < cases.size(); ++i) {
        Json seen;
        elements[i]->on(cases[i].event, [&seen](EventArgs args) -> boost::asio::awaitable<void> {
            seen = args.value();
            co_return;
        });
        // Registering a handler may itself cause an update. It is let out and cleared here, so
        // that whatever is sent later can only be an echo.
        settle(loop);
        socket->sent.clear();

        // The value is wrapped in an argument list, so the list for the expanded tree nodes stays
        // one argument and is not taken for two.
        event(*elements[i], cases[i].event, Json::array({cases[i].value}));
        ASSERT_TRUE(run_until(loop, [&] { return !seen.is_null(); })) << cases[i].tag;
        settle(loop);
        EXPECT_EQ(elements[i]->prop(cases[i].prop), cases[i].value) << cases[i].tag;
        EXPECT_EQ(seen, cases[i].value) << cases[i].tag;  // the handler sees the new value
        EXPECT_TRUE(socket->sent.empty()) << cases[i].tag << " echoed";
    }
}

TEST_F(PageTest, ServerSideChangeOfAUserPropIsSentAsUpdate) {
    auto& tree = add_tree(page->root(), Json::array({{{"id", "n1"}, {"label", "Один"}}}));
    connect();
    event(tree, "update:selected", Json::array({"n1"}));
    settle(loop);
    // The client believes "n1" is selected, so clearing it on the server is a real difference and
    // must be sent. The check on the first message also shows that the user's own selection sent
    // nothing.
    tree_select(tree, nullptr);
    settle(loop);
    ASSERT_EQ(socket->of_type("update").size(), 1u);
    EXPECT_TRUE(socket->sent[0]["elements"][0]["props"]["selected"].is_null());
}

TEST_F(PageTest, PropsThatAreNotUserChangeableIgnoreUpdateEvents) {
    auto& button = page->add("q-btn").prop("label", "Ок");
    connect();
    // A client can send whatever event name it likes, so only props known to be changed by the
    // user may be written this way; a button's label is not one.
    event(button, "update:label", Json::array({"взлом"}));
    settle(loop);
    EXPECT_EQ(button.prop("label"), "Ок");
}

TEST_F(PageTest, EventsReachTheirHandlersWithArgumentsInOrder) {
    auto& button = page->add("q-btn");
    std::vector<std::string> seen;
    button.on("click", [&](EventArgs args) -> boost::asio::awaitable<void> {
        seen.push_back(args.name + ":" + args.args.dump());
        co_return;
    });
    connect();
    event(button, "click", Json::array({{{"button", 0}}}));
    event(button, "click", Json::array());
    event(button, "dblclick", Json::array());  // no handler: nothing
    ASSERT_TRUE(run_until(loop, [&] { return seen.size() == 2; }));
    // Two calls have been seen already; the extra turns give a wrongly delivered third one the
    // chance to show up.
    settle(loop);
    EXPECT_EQ(seen, (std::vector<std::string>{R"(click:[{"button":0}])", "click:[]"}));
}

TEST_F(PageTest, AFailingHandlerLeavesThePageWorking) {
    auto& button = page->add("q-btn");
    int calls = 0;
    button.on("click", [&](EventArgs) -> boost::asio::awaitable<void> {
        // Only the first call throws. The second reaches the same handler, so a failure neither
        // removes it nor stops the events after it.
        if (++calls == 1) throw std::runtime_error("сбой");
        co_return;
    });
    connect();
    event(button, "click", Json::array());
    event(button, "click", Json::array());
    EXPECT_TRUE(run_until(loop, [&] { return calls == 2; }));
}

TEST_F(PageTest, AHandlerMayRemoveItsOwnElement) {
    auto& grid = page->add("div");
    std::vector<Element*> cards;
    int clicked = 0;
    for (int i = 0; i < 3; ++i) {
        auto& card = grid.add("q-card");
        card.on("click", [&grid, &clicked, i](EventArgs) -> boost::asio::awaitable<void> {
            // A coroutine made from a lambda reads its captures from the lambda object. The page
            // must therefore keep the handler alive until it has finished, even though its element
            // is gone; otherwise grid, clicked and i below would be read from freed memory.
            grid.clear();  // the clicked card goes, its handler goes on
            grid.add("q-card").text("новая " + std::to_string(i));
            clicked = i + 1;
            co_return;
        });
        cards.push_back(&card);
    }
    connect();
    // The middle card has i equal to 1, so clicked becomes 2 and the one card left reads "новая
    // 1".
    event(*cards[1], "click", Json::array());
    ASSERT_TRUE(run_until(loop, [&] { return clicked == 2; }));
    settle(loop);
    ASSERT_EQ(grid.children().size(), 1u);
    EXPECT_EQ(grid.children()[0]->text(), "новая 1");
}

TEST_F(PageTest, EvalJsReturnsTheAnswerTheErrorOrATimeout) {
    connect();
    std::optional<JsResult> answered, failed, silent;
    spawn([&]() -> boost::asio::awaitable<void> { answered = co_await page->eval_js("1 + 1", 2s); });
    spawn([&]() -> boost::asio::awaitable<void> { failed = co_await page->eval_js("nope()", 2s); });
    spawn([&]() -> boost::asio::awaitable<void> { silent = co_await page->eval_js("forever()", 50ms); });
    ASSERT_TRUE(run_until(loop, [&] { return socket->of_type("js").size() == 3; }));

    const auto requests = socket->of_type("js");
    std::map<std::string, long long> id_of;
    // Answers are matched by request number, so the numbers are looked up by the code they were
    // sent with and not by their place in the queue.
    for (const auto& m : requests) id_of[m["code"].get<std::string>()] = m["request"].get<long long>();
    PageTransport::receive(*page, Json({{"type", "js_result"}, {"request", id_of["1 + 1"]}, {"value", 2}}).dump());
    PageTransport::receive(*page, Json({{"type", "js_result"}, {"request", id_of["nope()"]}, {"error", "nope is not defined"}}).dump());

    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(run_until(loop, [&] { return answered && failed && silent; }));
    ASSERT_TRUE(answered->ok());
    EXPECT_EQ(answered->value(), 2);
    ASSERT_FALSE(failed->ok());
    EXPECT_EQ(failed->reason(), "nope is not defined");
    ASSERT_FALSE(silent->ok());
    // The silent script ended by its own limit of 50 ms; the two seconds belong to the other
    // calls.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);

    // An answer after the time limit changes nothing.
    PageTransport::receive(*page, Json({{"type", "js_result"}, {"request", id_of["forever()"]}, {"value", 1}}).dump());
    // By now the request has been given up, so the late answer finds nobody waiting and must pass
    // without an exception.
    settle(loop);
}

TEST_F(PageTest, EvalJsWaitsForAClientThatConnectsLater) {
    PageTransport::render(*page);
    std::optional<JsResult> result;
    spawn([&]() -> boost::asio::awaitable<void> { result = co_await page->eval_js("document.title", 5s); });
    settle(loop);
    // The script waits in the queue while its caller waits for the answer. Attaching sends it,
    // with the request number the client has to return.
    EXPECT_EQ(page->queued(), 1u);
    PageTransport::attach(*page, socket);
    const auto request = socket->of_type("js").at(0)["request"];
    PageTransport::receive(*page, Json({{"type", "js_result"}, {"request", request}, {"value", "Заголовок"}}).dump());
    ASSERT_TRUE(run_until(loop, [&] { return result.has_value(); }));
    EXPECT_EQ(result->value(), "Заголовок");
}

TEST_F(PageTest, DialogResultIsTheSubmittedValueOrNull) {
    auto& dialog = page->dialog(page->root(), {.persistent = true});
    dialog.add("q-card").add("div").text("Вопрос");
    connect();
    EXPECT_EQ(dialog.element().prop("persistent"), true);
    EXPECT_EQ(dialog.element().prop("backdropFilter"), "blur(4px)");

    struct Step {
        std::string how;
        Json expected;
    };
    // Submitting "No" must give back that very text, so a negative answer differs from closing,
    // which gives null. The last step is the browser reporting that the user closed the dialog.
    const std::vector<Step> steps = {{"submit", "Новое имя"}, {"submit", "No"}, {"close", nullptr}, {"user", nullptr}};
    for (const auto& step : steps) {
        std::optional<Json> result;
        dialog.open();
        spawn([&]() -> boost::asio::awaitable<void> { result = co_await dialog.result(); });
        // The wait has to begin before the dialog ends, since result() on a closed dialog gives
        // null at once and the submitted value would be missed.
        settle(loop);
        EXPECT_EQ(dialog.element().prop("modelValue"), true);
        EXPECT_FALSE(result.has_value());
        if (step.how == "submit") dialog.submit(step.expected);
        else if (step.how == "close") dialog.close();
        else event(dialog.element(), "update:modelValue", Json::array({false}));
        ASSERT_TRUE(run_until(loop, [&] { return result.has_value(); })) << step.how;
        EXPECT_EQ(*result, step.expected) << step.how;
        EXPECT_FALSE(dialog.is_open());
        EXPECT_EQ(dialog.element().prop("modelValue"), false);
    }

    // Not open: null at once.
    std::optional<Json> at_once;
    spawn([&]() -> boost::asio::awaitable<void> { at_once = co_await dialog.result(); });
    ASSERT_TRUE(run_until(loop, [&] { return at_once.has_value(); }));
    EXPECT_TRUE(at_once->is_null());
}

TEST_F(PageTest, ClosingThePageEndsEveryWait) {
    auto& dialog = page->dialog(page->root());
    connect();
    std::optional<Json> dialog_result;
    std::optional<JsResult> script_result;
    bool timer_ran = false;
    dialog.open();
    spawn([&]() -> boost::asio::awaitable<void> { dialog_result = co_await dialog.result(); });
    // The limit of 60 seconds lies far beyond the test, so this wait can end in time only because
    // the page closes.
    spawn([&]() -> boost::asio::awaitable<void> { script_result = co_await page->eval_js("x", 60s); });
    page->timer(0.02, [&]() -> boost::asio::awaitable<void> {
        timer_ran = true;
        co_return;
    });
    settle(loop);

    page->close();
    EXPECT_TRUE(socket->closed);
    // The timer has to leave the pending count as well, and does so without running its handler.
    ASSERT_TRUE(run_until(loop, [&] { return dialog_result && script_result && page->pending_timers() == 0; }));
    EXPECT_TRUE(dialog_result->is_null());
    EXPECT_FALSE(script_result->ok());
    EXPECT_FALSE(timer_ran);

    // A closed page has no client to come, so the script is dropped and not queued.
    page->run_js("after()");  // nothing goes out after the close
    settle(loop);
    EXPECT_EQ(page->queued(), 0u);
}

TEST_F(PageTest, TimerRunsOnceAfterItsTime) {
    connect();
    int runs = 0;
    const auto started = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration waited{};
    page->timer(0.05, [&]() -> boost::asio::awaitable<void> {
        ++runs;
        waited = std::chrono::steady_clock::now() - started;
        co_return;
    });
    // The timer counts as pending from the call on, before the loop has taken a turn.
    EXPECT_EQ(page->pending_timers(), 1u);
    ASSERT_TRUE(run_until(loop, [&] { return runs == 1 && page->pending_timers() == 0; }));
    // The time is given in seconds, so 0.05 must mean a wait of at least 50 ms.
    EXPECT_GE(waited, 50ms);
    settle(loop);
    EXPECT_EQ(runs, 1);
}

TEST_F(PageTest, DownloadIsOfferedByAOneTimeAddress) {
    connect();
    page->download("/tmp/archive.zip", "мой_урок.lesson");
    // The offer is on the socket without a turn of the loop: only element changes wait for the end
    // of the turn.
    const auto offers = socket->of_type("download");
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0]["filename"], "мой_урок.lesson");
    const std::string url = offers[0]["url"];
    const std::string prefix = "/_download/p1/";
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix.
    ASSERT_EQ(url.rfind(prefix, 0), 0u);
    const auto token = url.substr(prefix.size());
    EXPECT_EQ(token.size(), 32u);

    // Taking the download removes its entry, so the same token gives nothing the second time. Only
    // the path is handed back here; the file itself is not opened.
    const auto first = PageTransport::take_download(*page, token);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->file, "/tmp/archive.zip");
    EXPECT_FALSE(PageTransport::take_download(*page, token).has_value());
    EXPECT_FALSE(PageTransport::take_download(*page, "0123").has_value());
}

TEST_F(PageTest, PageLevelChangesAfterRenderAreSent) {
    page->colors({{"primary", "#112233"}});
    page->body_style("padding-left: 40px; padding-right: 40px");
    page->add_css(".q-editor p { padding-bottom: 10px }");
    const Json data = PageTransport::render(*page);
    EXPECT_EQ(data["colors"]["primary"], "#112233");
    EXPECT_EQ(data["body"]["style"], "padding-left: 40px; padding-right: 40px");
    EXPECT_EQ(data["css"].size(), 1u);
    PageTransport::attach(*page, socket);
    // The colours, the style and the CSS went out with the rendered data and are not repeated on
    // connect.
    EXPECT_TRUE(socket->sent.empty());

    // Style properties are removed by name, whatever their values. Both go here, so an empty style
    // is sent, which tells the client to clear its own.
    page->remove_body_style("padding-left; padding-right");
    page->navigate("/");
    ASSERT_EQ(socket->types(), (std::vector<std::string>{"page", "navigate"}));
    EXPECT_EQ(socket->sent[0]["body"]["style"], "");
    EXPECT_EQ(socket->sent[1]["url"], "/");
}

TEST_F(PageTest, ANewSocketTakesOverAndMissedMessagesFollow) {
    connect();
    PageTransport::detach(*page, socket);
    page->notify("Пока вас не было");
    auto second = std::make_shared<RecordingSocket>();
    PageTransport::attach(*page, second);
    EXPECT_EQ(second->types(), std::vector<std::string>{"notify"});
    auto third = std::make_shared<RecordingSocket>();
    // No detach came before this: the newest socket wins, and the page closes the one it replaces.
    PageTransport::attach(*page, third);
    EXPECT_TRUE(second->closed);
    // A replaced socket reports its close only after the new one is attached. The page compares
    // the sockets, as otherwise this late report would cut off the third.
    PageTransport::detach(*page, second);  // the old socket's close does not count
    EXPECT_EQ(page->link(), PageLink::connected);
}

}  // namespace
}  // namespace kestrova::toolkit
