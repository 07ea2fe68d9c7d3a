// Clients that flood a page with events, stop reading, or read slowly while the
// page's handlers change it again and again: the server's memory stays bounded,
// other pages go on answering, and a slow client gets the latest state.
#include "toolkit/page_server.hpp"

#include "live_server.hpp"
#include "log_capture.hpp"
#include "process_memory.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace kestrova::toolkit {
namespace {

using testing::http_request;
using testing::LiveServer;
using testing::MessageFlood;
using testing::page_data_of;
using testing::WsClient;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

template <class Condition>
bool wait_until(Condition condition, std::chrono::milliseconds limit = 10s) {
    const auto deadline = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

Json click(int element, Json args = Json::array()) {
    return {{"type", "event"}, {"id", element}, {"name", "click"}, {"args", std::move(args)}};
}

// The text an update message gives the element, if it carries its record.
std::optional<std::string> text_in(const Json& message, int element) {
    if (message["type"] != "update") return std::nullopt;
    for (const auto& record : message["elements"])
        if (record["id"] == element) return record.value("text", "");
    return std::nullopt;
}

class PageFloodTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A handler that waits for an answer the client never gives, as one that
        // captures the page's state does, with what the event carried in hand.
        serve_page(live.host(), "/waiting", [this](Page& page) -> boost::asio::awaitable<void> {
            auto& label = page.add("div");
            page.add("q-btn").on("click", [this, &page, &label](EventArgs event) -> boost::asio::awaitable<void> {
                max_running = std::max(max_running, ++running);
                label.text(std::to_string(++handled) + " " + std::to_string(event.text().size()));
                co_await page.eval_js("new Promise(() => {})", 2s);
                --running;
            });
            co_return;
        });
        // A handler that answers at once.
        serve_page(live.host(), "/quick", [](Page& page) -> boost::asio::awaitable<void> {
            auto& label = page.add("div");
            page.add("q-btn").on("click", [&label](const EventArgs& event) { label.text(event.text()); });
            co_return;
        });
        // Every click changes one large element; "finish" changes it once more and says so.
        serve_page(live.host(), "/changing", [this](Page& page) -> boost::asio::awaitable<void> {
            auto& label = page.add("div");
            page.add("q-btn").on("click", [this, &label](const EventArgs& event) {
                label.text(event.text() + std::string(256 * 1024, '.'));
                ++handled;
            });
            page.add("q-btn").on("click", [&page, &label] {
                label.text("конец");
                page.notify("готово");
            });
            co_return;
        });
        // Every click sends a toast, which cannot be folded into a later one.
        serve_page(live.host(), "/talkative", [](Page& page) -> boost::asio::awaitable<void> {
            page.add("q-btn").on("click", [&page] { page.notify(std::string(64 * 1024, '!')); });
            co_return;
        });
        live.start();
    }

    // A page's id and the ids of its elements, in the order built.
    struct Loaded {
        std::string id;
        std::vector<int> elements;
    };
    Loaded load(const std::string& path) {
        const Json data = page_data_of(http_request(live.port(), "GET", path).body);
        Loaded loaded{data["page"], {}};
        for (const auto& record : data["elements"])
            if (record["id"] != data["root"]) loaded.elements.push_back(record["id"]);
        std::sort(loaded.elements.begin(), loaded.elements.end());
        return loaded;
    }

    LiveServer live;
    // Touched on the loop only.
    int running = 0;
    int max_running = 0;
    int handled = 0;
};

TEST_F(PageFloodTest, AnEventFloodLeavesMemoryBoundedAndAnotherPageAnswersQuickly) {
    test::LogCapture log;
    const Loaded flooded = load("/waiting");
    const Loaded other = load("/quick");
    WsClient other_client(live.port(), "/_ws?page=" + other.id);
    const double before = test::resident_mib();

    // 10,000 events a second for three seconds, each with 4 KiB of text.
    MessageFlood flood(live.port(), flooded.id, click(flooded.elements[1], Json::array({std::string(4096, 'a')})),
                       10'000, 3s);
    std::vector<double> answers_ms;
    for (int round = 0; flood.running(); ++round) {
        const auto sent = Clock::now();
        const std::string text = "ответ " + std::to_string(round);
        other_client.send(click(other.elements[1], Json::array({text})));
        while (text_in(other_client.read(), other.elements[0]) != text) {}
        answers_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        std::this_thread::sleep_for(20ms);  // a user's pace, not a second flood
    }
    const std::size_t sent = flood.finish();
    const double growth = test::resident_mib() - before;

    const auto [most_at_once, handled_events] = live.on_loop([this] { return std::pair{max_running, handled}; });
    std::sort(answers_ms.begin(), answers_ms.end());
    const double slowest = answers_ms.empty() ? 0 : answers_ms.back();
    const double usual = answers_ms.empty() ? 0 : answers_ms[answers_ms.size() * 9 / 10];
    std::cout << "     " << sent << " events in 3 s: resident memory +" << growth << " MiB, " << handled_events
              << " handled, at most " << most_at_once << " at once; the other page answered " << answers_ms.size()
              << " times, nine in ten within " << usual << " ms, all within " << slowest << " ms\n";
    EXPECT_EQ(sent, 30'000u) << "the flood was cut short";
    EXPECT_LT(growth, 64.0) << "resident memory grew by " << growth << " MiB for " << sent << " events";
    ASSERT_FALSE(answers_ms.empty());
    // A loop held by the flood shows in every answer; a busy machine may delay one.
    EXPECT_LT(usual, 100.0) << "one in ten answers of the other page took " << usual << " ms or more";
    EXPECT_LT(slowest, 1000.0) << "the other page answered in up to " << slowest << " ms";
    EXPECT_LE(most_at_once, 8);
    EXPECT_LT(handled_events, static_cast<int>(sent));
    const auto lines = log.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("warning") && line.find("отброшено") != std::string::npos;
    }));
}

TEST_F(PageFloodTest, AClientThatNeverReadsIsCutOffAndItsPageReloadsWhenItComesBack) {
    if (!test::reset_peak_resident()) GTEST_SKIP() << "the peak of resident memory cannot be reset here";
    const double before = test::peak_resident_mib();
    const Loaded page = load("/talkative");
    {
        // 1,000 toasts of 64 KiB: far beyond what may wait for one client.
        WsClient silent(live.port(), "/_ws?page=" + page.id);
        try {
            for (int i = 0; i < 1000; ++i) silent.send(click(page.elements[0]));
        } catch (const std::exception&) {
            // cut off while still sending
        }
        ASSERT_TRUE(wait_until([&] {
            return live.on_loop([&] {
                const auto found = live.host().pages().find(page.id);
                return !found || found->link() != PageLink::connected;
            });
        }));
    }
    const double growth = test::peak_resident_mib() - before;
    std::cout << "     a client that never read 1,000 toasts of 64 KiB: peak resident memory +" << growth << " MiB\n";
    EXPECT_LT(growth, 64.0) << "the peak of resident memory grew by " << growth << " MiB";

    // What the page sent is lost to that client: it loads the page anew.
    WsClient back(live.port(), "/_ws?page=" + page.id);
    EXPECT_EQ(back.read()["type"], "reload");
}

TEST_F(PageFloodTest, AClientThatFallsBehindGetsTheLatestStateInOrderAndStaysConnected) {
    const Loaded page = load("/changing");
    const int label = page.elements[0];
    WsClient slow(live.port(), "/_ws?page=" + page.id);
    // 2,000 changes of 256 KiB each while the client reads nothing: 500 MiB if each were sent.
    constexpr int changes = 2000;
    for (int i = 0; i < changes; ++i) slow.send(click(page.elements[1], Json::array({std::to_string(i)})));
    ASSERT_TRUE(wait_until([&] { return live.on_loop([this] { return handled; }) == changes; }));
    slow.send(click(page.elements[2]));

    int updates = 0;
    std::string last_text;
    for (;;) {
        const Json message = slow.read();  // throws if the server closed the socket
        if (const auto text = text_in(message, label)) {
            ++updates;
            last_text = *text;
        }
        if (message["type"] == "notify") break;
    }
    std::cout << "     " << changes << " changes of 256 KiB reached a client that fell behind as " << updates
              << " updates\n";
    EXPECT_EQ(last_text, "конец");  // the latest state, before the toast that followed it
    EXPECT_LT(updates, changes / 10);
}

}  // namespace
}  // namespace kestrova::toolkit
