/*
 * Each wait sleeps on a timer of its own, listed in the shared state until the coroutine resumes.
 * notify_all() marks the listed waiters and cancels their timers; the destructor cancels without
 * marking, so those waits end in false, as they do at the deadline.
 */
#include "toolkit/signal.hpp"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <vector>

namespace kestrova::toolkit {

struct Waiter {
    explicit Waiter(boost::asio::io_context& loop) : timer(loop) {}
    boost::asio::steady_timer timer;
    bool notified = false;
};

// Shared with the waiting coroutines, so a waiter that resumes after the Signal is
// gone still finds its list.
struct Signal::State {
    explicit State(boost::asio::io_context& l) : loop(l) {}
    boost::asio::io_context& loop;
    std::vector<std::shared_ptr<Waiter>> waiters;
};

boost::asio::awaitable<bool> Signal::wait_on(std::shared_ptr<State> state,
                                             std::chrono::steady_clock::time_point deadline) {
    auto waiter = std::make_shared<Waiter>(state->loop);
    waiter->timer.expires_at(deadline);
    state->waiters.push_back(waiter);
    // Cancelling completes the wait with an error, which would otherwise be thrown; the notified
    // flag tells the outcome instead.
    boost::system::error_code ignored;
    co_await waiter->timer.async_wait(boost::asio::redirect_error(boost::asio::use_awaitable, ignored));
    // A waiter leaves the list only when it resumes, so waiting() still counts it right after
    // notify_all().
    std::erase(state->waiters, waiter);
    co_return waiter->notified;
}

Signal::Signal(boost::asio::io_context& loop) : state_(std::make_shared<State>(loop)) {}

Signal::~Signal() {
    for (auto& waiter : state_->waiters) waiter->timer.cancel();
}

boost::asio::awaitable<bool> Signal::wait() { return wait_on(state_, std::chrono::steady_clock::time_point::max()); }

// The deadline is fixed at this call, but the waiter is listed only once the result is awaited; a
// notify_all() before that is not remembered.
boost::asio::awaitable<bool> Signal::wait(std::chrono::steady_clock::duration limit) {
    return wait_on(state_, std::chrono::steady_clock::now() + limit);
}

void Signal::notify_all() {
    for (auto& waiter : state_->waiters) {
        waiter->notified = true;
        waiter->timer.cancel();
    }
}

std::size_t Signal::waiting() const { return state_->waiters.size(); }

}  // namespace kestrova::toolkit
