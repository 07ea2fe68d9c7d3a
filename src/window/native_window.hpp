#pragma once
// The desktop window that shows the local server's main page. Each platform implements
// this interface in its own file; nothing here names a toolkit type.
#include "window/window_options.hpp"

#include <functional>
#include <memory>
#include <string>

namespace kestrova::window {

class NativeWindow {
public:
    virtual ~NativeWindow() = default;

    // Call create(), run(), the on_* registrations and the destructor on one thread, the
    // main one: that thread becomes the window thread. nullptr when no display can be opened.
    static std::unique_ptr<NativeWindow> create(WindowOptions options);

    // Shows the window, loads the address and runs the toolkit's loop until the window
    // closes; returns at once if it was closed before.
    virtual void run() = 0;

    // Thread-safe. Runs task on the window thread, in the order posted. Tasks posted after
    // the window has closed are dropped, since no loop is left to run them.
    virtual void post(std::function<void()> task) = 0;

    // Thread-safe; they take effect on the window thread.
    virtual void toggle_fullscreen() = 0;
    virtual void set_fullscreen(bool on) = 0;
    virtual void close() = 0;  // no confirmation is asked

    // Window thread only. Called on the window thread.
    virtual void on_closed(std::function<void()> handler) = 0;
    virtual void on_load_finished(std::function<void(const std::string& uri)> handler) = 0;

    NativeWindow() = default;
    NativeWindow(const NativeWindow&) = delete;
    NativeWindow& operator=(const NativeWindow&) = delete;
};

// True when a display is set and the toolkit can open it. Initialises the toolkit, so
// call it on the thread that will run the window.
bool display_available();

}  // namespace kestrova::window
