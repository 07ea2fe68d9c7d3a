#include "toolkit/page_registry.hpp"

#include "models/random_token.hpp"

#include <spdlog/spdlog.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kestrova::toolkit {

struct PageRegistry::Entry {
    Entry(boost::asio::io_context& loop, std::shared_ptr<Page> p, std::uint64_t n, PageRequester r)
        : page(std::move(p)), deadline(loop), serial(n), requester(r) {}
    std::shared_ptr<Page> page;
    boost::asio::steady_timer deadline;
    std::uint64_t serial;  // order of creation
    PageRequester requester;
};

PageRegistry::PageRegistry(boost::asio::io_context& loop, PageTimeouts timeouts)
    : loop_(loop), timeouts_(timeouts), memory_release_(loop) {}

PageRegistry::~PageRegistry() {
    auto pages = std::move(pages_);
    for (auto& [id, entry] : pages) entry->page->close();
}

void PageRegistry::drop_oldest_waiting_beyond(std::size_t kept, PageRequester requester) {
    for (;;) {
        std::size_t waiting = 0;
        const Entry* oldest = nullptr;
        for (const auto& [id, entry] : pages_) {
            if (entry->page->link() != PageLink::waiting || entry->requester != requester) continue;
            ++waiting;
            if (!oldest || entry->serial < oldest->serial) oldest = entry.get();
        }
        if (waiting <= kept || !oldest) return;
        const auto id = oldest->page->id();
        spdlog::info("Страница {} закрыта: слишком много страниц ждут клиента", id);
        drop(id);
    }
}

std::shared_ptr<Page> PageRegistry::create(PageRequester requester) {
    // Pages whose client never came cost memory; a flood of loads keeps only the newest.
    drop_oldest_waiting_beyond(waiting_limit - 1, requester);
    auto id = models::random_token();
    auto page = std::make_shared<Page>(loop_, id);
    page->on_link_change([this, id](PageLink link) { on_link(id, link); });
    pages_.emplace(id, std::make_unique<Entry>(loop_, page, next_serial_++, requester));
    return page;
}

std::shared_ptr<Page> PageRegistry::find(std::string_view id) const {
    const auto found = pages_.find(id);
    return found != pages_.end() ? found->second->page : nullptr;
}

void PageRegistry::drop(std::string_view id) {
    const auto found = pages_.find(id);
    if (found == pages_.end()) return;
    auto entry = std::move(found->second);
    pages_.erase(found);
    entry->page->close();
    give_back_memory_soon();
}

// A page's memory is freed when the last handler holding it is done, and a burst of
// reloads drops many pages: one release a little later covers them all. The
// allocator keeps freed memory amid the heap otherwise, however long it stays free.
void PageRegistry::give_back_memory_soon() {
#if defined(__GLIBC__)
    if (memory_release_.expiry() > std::chrono::steady_clock::now()) return;  // one is coming
    memory_release_.expires_after(std::chrono::milliseconds(200));
    memory_release_.async_wait([](boost::system::error_code error) {
        if (!error) malloc_trim(0);
    });
#endif
}

void PageRegistry::on_link(const std::string& id, PageLink link) {
    const auto found = pages_.find(id);
    if (found == pages_.end()) return;
    auto& deadline = found->second->deadline;
    std::chrono::milliseconds limit{};
    const char* reason = nullptr;
    switch (link) {
        case PageLink::waiting:
            limit = timeouts_.connect;
            reason = "клиент не подключился";
            break;
        case PageLink::disconnected:
            if (found->second->page->left()) {
                // Dropped on the next turn, not from inside the socket's own close.
                limit = std::chrono::milliseconds(0);
                reason = nullptr;
            } else {
                limit = timeouts_.reconnect;
                reason = "соединение не восстановилось";
            }
            break;
        case PageLink::connected:
            deadline.cancel();
            return;
        case PageLink::building:
        case PageLink::closed:
            return;
    }
    deadline.expires_after(limit);
    deadline.async_wait([this, id, reason, limit](boost::system::error_code error) {
        if (error) return;  // cancelled: the client came, or the registry is gone
        if (reason) spdlog::info("Страница {} закрыта: {} за {} мс", id, reason, limit.count());
        else spdlog::info("Страница {} закрыта: клиент ушёл с неё", id);
        drop(id);
    });
}

}  // namespace kestrova::toolkit
