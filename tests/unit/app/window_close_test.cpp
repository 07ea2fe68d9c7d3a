// The installed program with its window under a private X display: closing the window
// the way a window manager does ends the run with the shutdown.
#include "models/whole_file.hpp"

#include "temp_dir.hpp"
#include "window/x_session.hpp"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The macro is a text literal, so the compiler joins it with "/stage" into one path inside the
// build folder.
const std::string stage = KESTROVA_BINARY_DIR "/stage";
const std::string title = "Физика. 7 класс";  // the demo product's name

// Polls until the condition holds or the limit has passed. The condition is asked once more after
// the deadline, so a change during the last 25 ms sleep still counts. The steady clock keeps the
// limit unaffected by changes to the system time.
bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds limit = 30s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(25ms);
    }
    return condition();
}

// Gives the title a window publishes for window managers, or nothing if the request fails or the
// window has no such property.
std::optional<std::string> utf8_name(Display* display, Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    // The length is counted in units of four bytes, so 1024 asks for at most 4096 bytes of title.
    if (XGetWindowProperty(display, window, name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) !=
            Success ||
        data == nullptr)
        return std::nullopt;
    // The text is copied before XFree releases the buffer that Xlib allocated.
    std::string text(reinterpret_cast<char*>(data), count);
    XFree(data);
    return text;
}

// The client window with that title, below the window manager's frames.
std::optional<Window> find_window(Display* display, Window under, const std::string& wanted) {
    // An empty optional never equals a text, so a window without a title is simply passed over and
    // its children are searched.
    if (utf8_name(display, under) == wanted) return under;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, under, &root, &parent, &children, &count) == 0) return std::nullopt;
    std::optional<Window> found;
    // Goes depth first and stops at the first match; the list of children is freed either way.
    for (unsigned int i = 0; i < count && !found; ++i) found = find_window(display, children[i], wanted);
    if (children != nullptr) XFree(children);
    return found;
}

// Sends the request a window manager sends when the close button is used. The program decides how
// to react, so its own shutdown can run, which a kill would prevent.
void ask_to_close(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    // Format 32 tells Xlib to take the data as the long values filled in below.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the message goes to the client that created the window.
    XSendEvent(display, window, False, NoEventMask, &event);
    // Waiting for the process makes no X call, so without the flush the message could stay in
    // Xlib's buffer.
    XFlush(display);
}

std::string text_of(const fs::path& file) {
    auto text = kestrova::models::read_whole_file(file.string());
    return text ? *text : std::string();
}

}  // namespace

TEST(ProgramWindow, ClosingTheWindowShutsDownAndSavesTheLesson) {
    auto& session = kestrova::window::test::XSession::shared();
    if (session.skipped()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(session.ready()) << session.error();
    ASSERT_TRUE(fs::exists(stage + "/kestrova")) << "build the stage first";

    kestrova::test::TempDir home;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("HOME", home.path().c_str(), 1);
        // The program is started by a relative path, so the folder has to be changed first. Codes
        // 126 and 127 tell a failed launch from an exit of the program itself.
        if (::chdir(stage.c_str()) != 0) ::_exit(126);
        ::execl("./kestrova", "kestrova", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    // The first true result also reaps the child and fills status, and wait_for asks no further
    // after that.
    auto ended = [&] { return ::waitpid(pid, &status, WNOHANG) == pid; };

    // A null name means the DISPLAY variable, which the child inherits too, so both talk to the
    // same server.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    std::optional<Window> window;
    const bool shown = wait_for([&] {
        window = find_window(display, DefaultRootWindow(display), title);
        return window.has_value();
    });
    // The kill comes before the assertion, which would leave the test with the program still
    // running.
    if (!shown) ::kill(pid, SIGKILL);
    ASSERT_TRUE(shown) << "no window titled " << title;

    ask_to_close(display, *window);
    const bool exited = wait_for(ended);
    XCloseDisplay(display);
    if (!exited) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(exited) << "the program did not end after its window closed";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    const fs::path program = home.path() / "kestrova" / "physics7";
    std::vector<fs::path> logs;
    for (const auto& entry : fs::directory_iterator(program / "logs")) logs.push_back(entry.path());
    // The home folder is new, so one run must leave exactly one log.
    ASSERT_EQ(logs.size(), 1u);
    const std::string log = text_of(logs.front());
    EXPECT_NE(log.find(" INFO Выключение\n"), std::string::npos) << log;
    EXPECT_TRUE(fs::is_regular_file(program / "my_lesson" / "my_lesson.m"));
}
