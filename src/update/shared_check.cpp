#include "update/shared_check.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <spdlog/spdlog.h>

#include <exception>

namespace kestrova::update {

namespace asio = boost::asio;

// The callers of one check wait on its timer, which never expires: the check's end
// cancels it, and so wakes them all.
struct SharedCheck::Running {
    Running(asio::any_io_executor executor, std::string product) : uid(std::move(product)), ended(executor) {
        ended.expires_at(asio::steady_timer::time_point::max());
    }
    std::string uid;
    asio::steady_timer ended;
    CheckAnswer answer;
};

SharedCheck::SharedCheck(Run run, CheckReuse reuse) : run_(std::move(run)), reuse_(reuse) {}

SharedCheck::~SharedCheck() = default;

asio::awaitable<CheckAnswer> SharedCheck::answer(std::string uid) {
    for (;;) {
        if (kept_ && kept_->uid == uid && std::chrono::steady_clock::now() < kept_->until) co_return kept_->answer;
        if (!running_) {
            running_ = std::make_shared<Running>(co_await asio::this_coro::executor, uid);
            asio::co_spawn(running_->ended.get_executor(), run_check(running_), asio::detached);
        }
        // Held here: the check lets go of it when it ends.
        const auto running = running_;
        (void)co_await running->ended.async_wait(asio::as_tuple(asio::use_awaitable));
        // A check for another product ran: ours comes next.
        if (running->uid == uid) co_return running->answer;
    }
}

asio::awaitable<void> SharedCheck::run_check(std::shared_ptr<Running> running) {
    // Named before it is awaited: GCC 12 can destroy a temporary of a co_await
    // expression twice.
    auto check = run_(running->uid);
    try {
        running->answer = co_await std::move(check);
    } catch (const std::exception& e) {
        // The callers must not wait for ever: a check that broke answers offline.
        spdlog::error("Проверка обновлений прервана");
        spdlog::error("{}", e.what());
    }
    const auto reuse = running->answer.online && running->answer.version.ok() ? reuse_.answered : reuse_.failed;
    kept_ = Kept{running->uid, running->answer, std::chrono::steady_clock::now() + reuse};
    running_.reset();
    running->ended.cancel();
}

}  // namespace kestrova::update
