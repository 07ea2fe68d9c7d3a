/*
 * Brings up a virtual screen with a window manager for the tests and takes both down again. The
 * order in start() matters: the environment is set first because the child processes and GTK read
 * it, then Xvfb reports its display number through a pipe, then openbox starts on that display,
 * and GTK connects last. The constructor turns exceptions into error_, while a missing Xvfb sets
 * skipped_ and leaves the rest undone. The destructor stops the window manager before the server
 * it depends on.
 */
#include "window/x_session.hpp"

#include "window/native_window.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <glib.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrova::window::test {

namespace {

using namespace std::chrono_literals;

// The parent gets the child's pid, or -1 when fork fails. The child never returns: it becomes the
// program or exits with 127.
pid_t spawn(const std::vector<std::string>& argv, int keep_fd = -1) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // a crashed test leaves no server behind
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    // keep_fd has to survive into the new program, since Xvfb is told its number on the command
    // line.
    for (int fd = 3; fd < 1024; ++fd) {
        if (fd != keep_fd) ::close(fd);
    }
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // _exit leaves out the exit handlers and static destructors copied from the test process.
    _exit(127);
}

void stop(pid_t& pid) {
    // kill with 0 or -1 would signal a whole group or nearly every process. Resetting pid to -1
    // below makes a second stop do nothing.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// Xvfb writes its display number to the descriptor once it accepts clients.
std::string read_display_number(int fd) {
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{fd, POLLIN, 0};
        // The short timeout lets the loop look at the deadline again while nothing arrives.
        if (poll(&ready, 1, 100) <= 0) continue;
        char c = 0;
        const auto got = read(fd, &c, 1);
        if (got <= 0) break;
        // The newline marks the number as complete: "12\n" gives "12", while a stream that ends
        // early gives an empty string.
        if (c == '\n') return number;
        number.push_back(c);
    }
    return {};
}

bool window_manager_running(Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &items, &after, &data);
    // An absent property also returns Success, but with zero items, so both conditions are needed.
    const bool found = status == Success && items == 1;
    if (data != nullptr) XFree(data);
    return found;
}

}  // namespace

XSession& XSession::shared() {
    static XSession session;
    return session;
}

XSession::XSession() {
    try {
        start();
    } catch (const std::exception& e) {
        error_ = e.what();
    }
}

XSession::~XSession() {
    stop(window_manager_);
    stop(xvfb_);
    if (!home_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }
}

void XSession::start() {
    gchar* xvfb = g_find_program_in_path("Xvfb");
    if (xvfb == nullptr) {
        skipped_ = true;
        return;
    }
    g_free(xvfb);

    std::string home_template = (std::filesystem::temp_directory_path() / "kestrova-window-XXXXXX").string();
    if (mkdtemp(home_template.data()) == nullptr) throw std::runtime_error("cannot make a temporary HOME");
    home_ = home_template;
    setenv("HOME", home_.c_str(), 1);
    for (const char* name :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "WAYLAND_DISPLAY"}) {
        unsetenv(name);
    }
    setenv("GDK_BACKEND", "x11", 1);
    setenv("NO_AT_BRIDGE", "1", 1);            // no accessibility bus to wait for
    setenv("GSETTINGS_BACKEND", "memory", 1);  // the file chooser's settings stay in memory

    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
    xvfb_ = spawn(
        {"Xvfb", "-displayfd", std::to_string(pipe_fds[1]), "-screen", "0",
         std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24", "-nolisten", "tcp", "-noreset"},
        pipe_fds[1]);
    ::close(pipe_fds[1]);
    // The parent's write end is closed by now, so if Xvfb exits early the read meets end of file
    // and fails at once instead of waiting 30 seconds.
    const std::string number = read_display_number(pipe_fds[0]);
    ::close(pipe_fds[0]);
    if (number.empty()) throw std::runtime_error("Xvfb did not start");
    const std::string display_name = ":" + number;
    setenv("DISPLAY", display_name.c_str(), 1);

    if (gchar* openbox = g_find_program_in_path("openbox")) {
        g_free(openbox);
    } else {
        throw std::runtime_error("openbox is not installed (scripts/install-deps installs it)");
    }
    window_manager_ = spawn({"openbox", "--sm-disable"});
    Display* display = XOpenDisplay(display_name.c_str());
    if (display == nullptr) throw std::runtime_error("cannot open " + display_name);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    bool managed = false;
    // Windows opened before the manager announces itself could miss being maximised or put into
    // full screen.
    while (!(managed = window_manager_running(display)) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    XCloseDisplay(display);
    if (!managed) throw std::runtime_error("the window manager did not start");

    if (!display_available()) throw std::runtime_error("GTK cannot open " + display_name);
}

}  // namespace kestrova::window::test
