#pragma once
// A private X display for the window tests: Xvfb on a display number it picks itself,
// a window manager on it (full screen and maximising are the window manager's work), and
// a fresh HOME so the browser's data never lands in the real user's folder.
#include <string>

#include <sys/types.h>

namespace kestrova::window::test {

class XSession {
public:
    static constexpr int kScreenWidth = 1600;
    static constexpr int kScreenHeight = 1000;

    // Started once per process, on first use, on the calling thread (it initialises GTK).
    static XSession& shared();

    [[nodiscard]] bool ready() const { return error_.empty() && !skipped_; }
    [[nodiscard]] bool skipped() const { return skipped_; }  // Xvfb is not installed
    [[nodiscard]] const std::string& error() const { return error_; }
    [[nodiscard]] const std::string& home() const { return home_; }

    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

private:
    XSession();
    void start();

    bool skipped_ = false;
    std::string error_;
    std::string home_;
    pid_t xvfb_ = -1;
    pid_t window_manager_ = -1;
};

}  // namespace kestrova::window::test
