#pragma once
// Stands in for the event loop: closures posted from a worker run here, on the
// test's own thread.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace kestrova::test {

class PostedQueue {
public:
    std::function<void(std::function<void()>)> post() {
        return [this](std::function<void()> closure) {
            const std::lock_guard lock(mutex_);
            closures_.push_back(std::move(closure));
            ready_.notify_one();
        };
    }
    // Runs posted closures until done says so or a minute passes.
    bool run_until(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!done()) {
            std::unique_lock lock(mutex_);
            if (!ready_.wait_until(lock, until, [&] { return !closures_.empty(); })) return false;
            auto closure = std::move(closures_.front());
            closures_.pop_front();
            lock.unlock();
            closure();
        }
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> closures_;
};

}  // namespace kestrova::test
