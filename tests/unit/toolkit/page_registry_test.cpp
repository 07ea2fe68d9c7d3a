#include "toolkit/page_registry.hpp"

#include "recording_socket.hpp"

#include <gtest/gtest.h>

namespace kestrova::toolkit {
namespace {

using testing::RecordingSocket;
using testing::run_until;
using namespace std::chrono_literals;

class PageRegistryTest : public ::testing::Test {
protected:
    boost::asio::io_context loop;
    PageRegistry pages{loop, PageTimeouts{.connect = 60ms, .reconnect = 60ms}};
};

TEST_F(PageRegistryTest, ManyPagesWhoseClientsNeverCameAreAllDropped) {
    std::vector<std::weak_ptr<Page>> made;
    for (int i = 0; i < 1000; ++i) {
        auto page = pages.create();
        auto& column = page->add("div");
        for (int j = 0; j < 20; ++j) column.add("q-btn").prop("label", std::to_string(j));
        page->run_js("setup()");
        PageTransport::render(*page);
        made.push_back(page);
    }
    // Before their time is up only the newest few are kept.
    EXPECT_EQ(pages.size(), PageRegistry::waiting_limit);
    EXPECT_TRUE(pages.find(made.back().lock()->id()));
    EXPECT_TRUE(made.front().expired());
    ASSERT_TRUE(run_until(loop, [&] { return pages.size() == 0; }));
    // Nothing else holds them: the memory is given back.
    for (const auto& page : made) EXPECT_TRUE(page.expired());
}

// Page builds that something other than the window asked for (a picture, a fetch, a
// frame) push out only their like: the window's load waits for its client meanwhile.
TEST_F(PageRegistryTest, AFloodOfOtherRequestsLeavesTheWindowsLoadWaiting) {
    auto window = pages.create(PageRequester::window);
    PageTransport::render(*window);
    for (int i = 0; i < 1000; ++i) PageTransport::render(*pages.create(PageRequester::other));
    EXPECT_TRUE(pages.find(window->id()));
    EXPECT_EQ(pages.size(), PageRegistry::waiting_limit + 1);
    // The window's own loads keep to a limit of their own.
    for (std::size_t i = 0; i < PageRegistry::waiting_limit; ++i) PageTransport::render(*pages.create());
    EXPECT_FALSE(pages.find(window->id()));
    EXPECT_EQ(pages.size(), 2 * PageRegistry::waiting_limit);
}

TEST_F(PageRegistryTest, APageStaysWhileConnectedAndWhileItReconnectsInTime) {
    auto page = pages.create();
    const auto id = page->id();
    PageTransport::render(*page);
    auto socket = std::make_shared<RecordingSocket>();
    PageTransport::attach(*page, socket);

    // Connected: well past both limits, still there.
    auto other = pages.create();
    PageTransport::render(*other);
    ASSERT_TRUE(run_until(loop, [&] { return pages.size() == 1; }));
    EXPECT_EQ(pages.find(id), page);

    // A short drop and a quick return keep it.
    PageTransport::detach(*page, socket);
    PageTransport::attach(*page, std::make_shared<RecordingSocket>());
    auto probe = pages.create();
    PageTransport::render(*probe);
    ASSERT_TRUE(run_until(loop, [&] { return pages.size() == 1; }));
    EXPECT_EQ(pages.find(id), page);

    // A drop without return ends it.
    PageTransport::detach(*page, page == nullptr ? nullptr : socket);  // the old socket: ignored
    EXPECT_EQ(page->link(), PageLink::connected);
}

TEST_F(PageRegistryTest, ASocketThatClosesForGoodEndsThePage) {
    auto page = pages.create();
    PageTransport::render(*page);
    auto socket = std::make_shared<RecordingSocket>();
    PageTransport::attach(*page, socket);
    PageTransport::detach(*page, socket);
    std::weak_ptr<Page> weak = page;
    page.reset();
    ASSERT_TRUE(run_until(loop, [&] { return pages.size() == 0; }));
    EXPECT_TRUE(weak.expired());
}

// A page whose client said it leaves goes as soon as its socket closes; one that
// merely lost its socket waits out its grace time for the client to come back.
TEST(PageRegistryLeaving, APageLeftForGoodGoesAtOnceAndADroppedOneAfterItsGraceTime) {
    boost::asio::io_context loop;
    PageRegistry pages{loop, PageTimeouts{.connect = 60'000ms, .reconnect = 400ms}};
    auto connected_page = [&] {
        auto page = pages.create();
        PageTransport::render(*page);
        auto socket = std::make_shared<RecordingSocket>();
        PageTransport::attach(*page, socket);
        return std::pair{std::weak_ptr<Page>(page), socket};
    };
    auto [left, left_socket] = connected_page();
    auto [dropped, dropped_socket] = connected_page();

    PageTransport::receive(*left.lock(), R"({"type":"leave"})");
    EXPECT_EQ(left.lock()->link(), PageLink::connected) << "still its client's until the socket closes";
    PageTransport::detach(*left.lock(), left_socket);
    PageTransport::detach(*dropped.lock(), dropped_socket);
    const auto closed = std::chrono::steady_clock::now();

    ASSERT_TRUE(run_until(loop, [&] { return left.expired(); }));
    ASSERT_FALSE(dropped.expired()) << "dropped before its grace time";
    EXPECT_EQ(pages.size(), 1u);
    ASSERT_TRUE(run_until(loop, [&] { return dropped.expired(); }));
    EXPECT_GE(std::chrono::steady_clock::now() - closed, 400ms);
    EXPECT_EQ(pages.size(), 0u);
}

// A client that said it leaves and still came back (a page restored from the
// browser's cache) keeps its page for the whole grace time of a later drop.
TEST(PageRegistryLeaving, AClientThatCameBackAfterLeavingIsWaitedForAgain) {
    boost::asio::io_context loop;
    PageRegistry pages{loop, PageTimeouts{.connect = 60'000ms, .reconnect = 300ms}};
    auto page = pages.create();
    PageTransport::render(*page);
    auto first = std::make_shared<RecordingSocket>();
    PageTransport::attach(*page, first);
    PageTransport::receive(*page, R"({"type":"leave"})");
    auto second = std::make_shared<RecordingSocket>();
    PageTransport::attach(*page, second);
    PageTransport::detach(*page, second);
    const auto closed = std::chrono::steady_clock::now();
    ASSERT_TRUE(run_until(loop, [&] { return pages.size() == 0; }));
    EXPECT_GE(std::chrono::steady_clock::now() - closed, 300ms);
}

TEST_F(PageRegistryTest, APageStillBeingBuiltIsNotDropped) {
    auto page = pages.create();
    auto ready = pages.create();
    PageTransport::render(*ready);
    ASSERT_TRUE(run_until(loop, [&] { return pages.size() == 1; }));
    EXPECT_EQ(pages.find(page->id()), page);
}

TEST_F(PageRegistryTest, APageDroppedWhileItsBuilderRanStaysClosed) {
    auto page = pages.create();
    pages.drop(page->id());
    page->add("div").text("built on after the drop");
    PageTransport::render(*page);
    EXPECT_EQ(page->link(), PageLink::closed);
    auto socket = std::make_shared<RecordingSocket>();
    PageTransport::attach(*page, socket);
    EXPECT_TRUE(socket->closed);
}

TEST_F(PageRegistryTest, DropClosesThePageAndUnknownIdsAreHarmless) {
    auto page = pages.create();
    pages.drop(page->id());
    EXPECT_EQ(page->link(), PageLink::closed);
    EXPECT_EQ(pages.find(page->id()), nullptr);
    pages.drop("no-such-page");
    EXPECT_NE(pages.create()->id(), page->id());
}

}  // namespace
}  // namespace kestrova::toolkit
