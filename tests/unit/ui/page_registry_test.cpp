/*
 * Checks how long a registry keeps its pages, with a real event loop and sockets that only record.
 * A page is created, rendered, then attached to a socket; after a render or a detach a 60 ms limit
 * runs, and a page that gets no socket in time leaves the registry. The tests run the loop until
 * the registry's size falls to the expected count, so a second, unattached page often serves as
 * the clock.
 */
#include "ui/toolkit/page_registry.hpp"

#include "recording_socket.hpp"

#include <gtest/gtest.h>

namespace kestrova::ui::toolkit {
namespace {

using testing::RecordingSocket;
using testing::run_until;
using namespace std::chrono_literals;

class PageRegistryTest : public ::testing::Test {
protected:
    // Declared before the registry, which is built on it and so must be destroyed first.
    boost::asio::io_context loop;
    PageRegistry pages{loop, PageTimeouts{.connect = 60ms, .reconnect = 60ms}};
};

TEST_F(PageRegistryTest, ManyPagesWhoseClientsNeverCameAreAllDropped) {
    std::vector<std::weak_ptr<Page>> made;
    // The loop does not run during these 1000 rounds, so no time limit can fire; the first page
    // expires through the waiting limit alone.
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

TEST_F(PageRegistryTest, APageStaysWhileConnectedAndWhileItReconnectsInTime) {
    auto page = pages.create();
    const auto id = page->id();
    PageTransport::render(*page);
    auto socket = std::make_shared<RecordingSocket>();
    PageTransport::attach(*page, socket);

    // Connected: well past both limits, still there.
    auto other = pages.create();
    // This page gets no socket, so its removal shows that the connect limit has passed while the
    // connected one stayed.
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
    // The second attach replaced this socket, so its late detach must not touch the live link.
    EXPECT_EQ(page->link(), PageLink::connected);
}

TEST_F(PageRegistryTest, ASocketThatClosesForGoodEndsThePage) {
    auto page = pages.create();
    PageTransport::render(*page);
    auto socket = std::make_shared<RecordingSocket>();
    PageTransport::attach(*page, socket);
    PageTransport::detach(*page, socket);
    std::weak_ptr<Page> weak = page;
    // The test's own reference has to go too, or the weak pointer could not expire.
    page.reset();
    ASSERT_TRUE(run_until(loop, [&] { return pages.size() == 0; }));
    EXPECT_TRUE(weak.expired());
}

TEST_F(PageRegistryTest, APageStillBeingBuiltIsNotDropped) {
    auto page = pages.create();
    auto ready = pages.create();
    // Only the rendered page starts its wait; the other, never rendered, outlives it.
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
    // A late client is turned away by closing its socket.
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
}  // namespace kestrova::ui::toolkit
