#pragma once
// How a run ends. The window closing, SIGINT or SIGTERM stops the server; once it has
// stopped, the shutdown runs on the loop, once, then the window (if any) closes and
// the loop ends. The window runs on the main thread and the server's loop on a
// thread of its own; the two only post closures to each other.
#include "app/command_line.hpp"
#include "http/server.hpp"
#include "window/window_options.hpp"

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <functional>
#include <string>
#include <memory>

namespace kestrova::app {

class RunControl {
public:
    RunControl(boost::asio::io_context& loop, http::Server& server);
    ~RunControl();
    RunControl(const RunControl&) = delete;
    RunControl& operator=(const RunControl&) = delete;

    // For Server::on_shutdown: runs shutdown at most once, then ends the run.
    std::function<void()> shutdown_handler(std::function<void()> shutdown);

    // For handlers on the loop: sets the window's full screen when there is a window,
    // and does nothing without one.
    std::function<void(bool)> window_full_screen();

    // For handlers on the loop: stops the server after the delay, which ends the run
    // as a signal does.
    std::function<void(std::chrono::milliseconds)> quit_after();

    // Starts the server and shows it in the window, or without one for --no-window
    // or when the window cannot be opened (no display): then the first line on
    // standard output is the address. Returns the exit status once the server has
    // stopped and shut down.
    int serve(LaunchMode mode, const std::string& application_path, const window::WindowOptions& window_options);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kestrova::app
