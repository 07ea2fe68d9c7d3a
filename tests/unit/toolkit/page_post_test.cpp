// Work handed to a page's loop from other threads.
#include "toolkit/page.hpp"

#include "page_fixture.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kestrova::toolkit {
namespace {

using testing::run_until;
using testing::settle;

class PagePostTest : public testing::PageFixture {};

TEST_F(PagePostTest, AWorkerThreadReportsProgressThatRunsOnTheLoopInOrder) {
    // The element belongs to the loop's thread; the worker names it only inside posted work, where
    // progress.text runs on the loop.
    auto& progress = page->add("div");
    connect();
    constexpr int steps = 200;
    std::vector<int> seen;
    std::atomic<bool> off_loop = false;
    const auto loop_thread = std::this_thread::get_id();
    // The poster is taken here, on the test's thread, before the worker starts, so the worker
    // holds its own poster and does not touch the page.
    std::thread worker([&, poster = page->poster()] {
        for (int step = 1; step <= steps; ++step) {
            // step is copied because the worker's counter has moved on by the time the work runs.
            poster.post([&, step] {
                if (std::this_thread::get_id() != loop_thread) off_loop = true;
                seen.push_back(step);
                progress.text(std::to_string(step) + " из " + std::to_string(steps));
            });
        }
    });
    ASSERT_TRUE(run_until(loop, [&] { return seen.size() == steps; }));
    worker.join();
    settle(loop);

    EXPECT_FALSE(off_loop);
    for (int i = 0; i < steps; ++i) ASSERT_EQ(seen[i], i + 1);
    const auto texts = texts_sent(progress);
    ASSERT_FALSE(texts.empty());
    // Only the last text is compared, since several steps that run in one turn may go out as one
    // update.
    EXPECT_EQ(texts.back(), "200 из 200");
}

TEST_F(PagePostTest, PostFromAThreadReachesTheBindings) {
    auto& label = page->add("div");
    std::string status = "ждём";
    // Posted work changes only status; the label follows because the binding is read again after
    // it.
    page->bind([&] { return Json(status); }, [&](const Json& v) { label.text(v.get<std::string>()); });
    connect();
    std::thread worker([&] { page->post([&] { status = "готово"; }); });
    worker.join();
    ASSERT_TRUE(run_until(loop, [&] { return texts_sent(label) == std::vector<std::string>{"готово"}; }));
}

TEST_F(PagePostTest, WorkForAPageThatIsClosedOrGoneIsDropped) {
    connect();
    int ran = 0;
    auto poster = page->poster();
    page->close();
    // Joining before settle makes sure the work was already posted, so a zero count means dropped,
    // not late.
    std::thread([&] { poster.post([&] { ++ran; }); }).join();
    settle(loop);
    EXPECT_EQ(ran, 0);

    auto other = std::make_shared<Page>(loop, "p2");
    auto other_poster = other->poster();
    // Only the poster is left now, and it must not keep the page's work alive.
    other.reset();
    std::thread([&] { other_poster.post([&] { ++ran; }); }).join();
    settle(loop);
    EXPECT_EQ(ran, 0);
}

TEST_F(PagePostTest, FailingWorkLeavesTheLoopRunning) {
    connect();
    int ran = 0;
    std::thread([&] {
        page->post([] { throw std::runtime_error("сбой"); });
        page->post([&] { ++ran; });
    }).join();
    ASSERT_TRUE(run_until(loop, [&] { return ran == 1; }));
}

}  // namespace
}  // namespace kestrova::toolkit
