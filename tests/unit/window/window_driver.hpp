#pragma once
// Drives a real window the way the program does: run() on this (the main) thread, the
// test's script on another thread that reaches the window only through post().
#include "window/native_window.hpp"

#include <chrono>
#include <cstdlib>
#include <exception>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <thread>
#include <type_traits>

namespace kestrova::window::test {

using namespace std::chrono_literals;

class WindowRemote {
public:
    explicit WindowRemote(NativeWindow& window) : window_(window) {}

    NativeWindow& window() { return window_; }

    // Runs f on the window thread and hands back its result.
    template <class F>
    auto call(F f) -> std::invoke_result_t<F> {
        using Result = std::invoke_result_t<F>;
        auto promise = std::make_shared<std::promise<Result>>();
        auto future = promise->get_future();
        window_.post([promise, f = std::move(f)]() mutable {
            try {
                if constexpr (std::is_void_v<Result>) {
                    f();
                    promise->set_value();
                } else {
                    promise->set_value(f());
                }
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
        });
        if (future.wait_for(30s) != std::future_status::ready)
            throw std::runtime_error("the window thread did not answer");
        return future.get();
    }

    // Asks the window thread until predicate holds or the time is up.
    template <class F>
    bool wait_until(F predicate, std::chrono::milliseconds limit = 30s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (call(predicate)) return true;
            std::this_thread::sleep_for(25ms);
        }
        return false;
    }

private:
    NativeWindow& window_;
};

// Runs the window until it closes while script runs on a second thread. When the script
// ends (or throws) without having closed the window, the window is closed for it.
// Returns what the script threw, if anything.
inline std::exception_ptr drive(NativeWindow& window, const std::function<void(WindowRemote&)>& script) {
    std::exception_ptr failure;
    std::promise<void> closed;
    auto closed_future = closed.get_future();
    std::thread helper([&] {
        WindowRemote remote(window);
        try {
            script(remote);
        } catch (...) {
            failure = std::current_exception();
        }
        window.close();
        // A window that ignores close() would hang the test run: end it loudly instead.
        if (closed_future.wait_for(60s) != std::future_status::ready) {
            std::cerr << "the window did not close; aborting" << std::endl;
            std::abort();
        }
    });
    window.run();
    closed.set_value();
    helper.join();
    return failure;
}

}  // namespace kestrova::window::test
