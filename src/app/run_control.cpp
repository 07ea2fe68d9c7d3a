/*
 * Ties the server's loop, the termination signals and the optional window to one way of ending. A
 * signal, a closed window or a quit timer only asks the server to stop; the closure from
 * shutdown_handler then does the shutdown and releases the loop. serve blocks until the loop has
 * ended, so that closure must be registered with the server before serve is called.
 */
#include "app/run_control.hpp"

#include "app/log_failure.hpp"
#include "app/window_loader.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <spdlog/spdlog.h>

#include <csignal>
#include <cstdio>
#include <thread>

namespace kestrova::app {

// The closures handed out hold a raw pointer to this, so they must not run after RunControl is
// gone.
struct RunControl::Impl {
    Impl(boost::asio::io_context& l, http::Server& s)
        : loop(l), server(s), work(boost::asio::make_work_guard(l)), signals(l, SIGINT, SIGTERM) {}

    void end_run() {
        if (window) window->close();
        work.reset();
        // Makes run() return even if timers or other handlers are still pending.
        loop.stop();
    }

    // An exception from a handler leaves run() but does not stop the loop, so calling run() again
    // continues with the remaining handlers.
    void run_loop() {
        for (;;) {
            try {
                loop.run();
                return;
            } catch (...) {
                log_current_failure("Сбой в цикле сервера");
            }
        }
    }

    boost::asio::io_context& loop;
    http::Server& server;
    // Keeps run() from returning while the loop has nothing to do.
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work;
    boost::asio::signal_set signals;
    // Set on the main thread before the loop thread starts; only read afterwards.
    std::unique_ptr<window::NativeWindow> window;
    bool shut_down = false;  // loop thread only
};

RunControl::RunControl(boost::asio::io_context& loop, http::Server& server)
    : impl_(std::make_unique<Impl>(loop, server)) {
    // The wait is not renewed: the first signal starts the ending, and a later one is absorbed by
    // the set.
    impl_->signals.async_wait([impl = impl_.get()](const boost::system::error_code& ec, int signal_number) {
        if (ec) return;
        spdlog::info("Получен сигнал {}, работа завершается", signal_number);
        impl->server.stop();
    });
}

RunControl::~RunControl() {
    // Dropping the signal set puts the default actions back; the shutdown is done by
    // now, so a late signal must not end the process with its own status instead.
    impl_.reset();
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGTERM, SIG_IGN);
}

std::function<void()> RunControl::shutdown_handler(std::function<void()> shutdown) {
    return [impl = impl_.get(), shutdown = std::move(shutdown)] {
        if (impl->shut_down) return;
        // Set before the shutdown runs, so a second call does nothing even if the first one
        // throws.
        impl->shut_down = true;
        shutdown();
        impl->end_run();
    };
}

std::function<void(bool)> RunControl::window_full_screen() {
    return [impl = impl_.get()](bool on) {
        if (impl->window) impl->window->set_fullscreen(on);
    };
}

std::function<void(std::chrono::milliseconds)> RunControl::quit_after() {
    return [impl = impl_.get()](std::chrono::milliseconds delay) {
        auto timer = std::make_shared<boost::asio::steady_timer>(impl->loop, delay);
        // The handler shares ownership of the timer; otherwise its destruction on return would
        // cancel the wait.
        timer->async_wait([impl, timer](const boost::system::error_code& ec) {
            if (ec) return;
            spdlog::info("Программа закрывается");
            impl->server.stop();
        });
    };
}

int RunControl::serve(LaunchMode mode, const std::string& application_path,
                      const window::WindowOptions& window_options) {
    Impl& run = *impl_;
    try {
        run.server.start();
    } catch (...) {
        log_current_failure("Не удалось запустить сервер");
        std::fprintf(stderr, "Не удалось запустить сервер, подробности в журнале\n");
        return 1;
    }

    if (mode == LaunchMode::window) {
        run.window = open_window(application_path, window_options);
        if (!run.window)
            std::fprintf(stderr, "Окно не открылось. Откройте в браузере %s\n", window_options.url.c_str());
    }
    if (!run.window) {
        std::printf("%s\n", window_options.url.c_str());
        // Output to a pipe is buffered, so without this a reader would not get the address while
        // the loop runs.
        std::fflush(stdout);
        run.run_loop();
        return 0;
    }

    run.window->on_closed([&run] { boost::asio::post(run.loop, [&run] { run.server.stop(); }); });
    std::thread loop_thread([&run] { run.run_loop(); });
    run.window->run();
    // end_run uses the window from the loop thread, so the window is destroyed only after the
    // join.
    loop_thread.join();
    run.window.reset();
    return 0;
}

}  // namespace kestrova::app
