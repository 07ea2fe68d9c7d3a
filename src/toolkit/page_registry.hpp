#pragma once
// The pages that are alive. A page whose client never connects, or whose socket
// closed and did not come back within a grace period, is closed and forgotten; a
// page whose client said it leaves goes as soon as its socket closes. After pages
// go, the memory they freed is given back to the system, so reloading the page
// again and again leaves memory where it was.
#include "toolkit/page.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace kestrova::toolkit {

// Who asked for a page, as the browser says: the window itself (a top-level document,
// or a browser that does not say), or something else (a frame, a picture, a fetch),
// which may be a page elsewhere setting off page builds.
enum class PageRequester { window, other };

struct PageTimeouts {
    std::chrono::milliseconds connect{30'000};    // from the HTML being sent to the first connect
    std::chrono::milliseconds reconnect{10'000};  // from a socket closing to the client coming back
};

class PageRegistry {
public:
    explicit PageRegistry(boost::asio::io_context& loop, PageTimeouts timeouts = {});
    ~PageRegistry();  // closes every page
    PageRegistry(const PageRegistry&) = delete;
    PageRegistry& operator=(const PageRegistry&) = delete;

    // At most this many pages of each requester wait for their client at once; the
    // oldest goes first. A flood of other requests never pushes out the window's load.
    static constexpr std::size_t waiting_limit = 16;

    std::shared_ptr<Page> create(PageRequester requester = PageRequester::window);
    [[nodiscard]] std::shared_ptr<Page> find(std::string_view id) const;
    void drop(std::string_view id);
    [[nodiscard]] std::size_t size() const { return pages_.size(); }
    [[nodiscard]] const PageTimeouts& timeouts() const { return timeouts_; }

private:
    struct Entry;
    void on_link(const std::string& id, PageLink link);
    void drop_oldest_waiting_beyond(std::size_t kept, PageRequester requester);
    void give_back_memory_soon();

    boost::asio::io_context& loop_;
    PageTimeouts timeouts_;
    std::map<std::string, std::unique_ptr<Entry>, std::less<>> pages_;
    std::uint64_t next_serial_ = 0;
    boost::asio::steady_timer memory_release_;
};

}  // namespace kestrova::toolkit
