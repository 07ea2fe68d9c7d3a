#pragma once
// Something a coroutine on the loop can wait for, with or without a time limit:
// the answer to a script, the closing of a dialog.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>

#include <chrono>
#include <memory>

namespace kestrova::toolkit {

class Signal {
public:
    explicit Signal(boost::asio::io_context& loop);
    ~Signal();  // wakes every waiter with false
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    // true when notify_all() came first, false when the limit passed.
    boost::asio::awaitable<bool> wait();
    boost::asio::awaitable<bool> wait(std::chrono::steady_clock::duration limit);
    void notify_all();
    [[nodiscard]] std::size_t waiting() const;

private:
    struct State;
    static boost::asio::awaitable<bool> wait_on(std::shared_ptr<State> state,
                                                std::chrono::steady_clock::time_point deadline);
    std::shared_ptr<State> state_;
};

}  // namespace kestrova::toolkit
