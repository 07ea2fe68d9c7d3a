// The real window under Xvfb: what it shows, how it is titled, sized, iconified, put into
// full screen, closed, and how it saves downloads.
#include "window/loopback_http_server.hpp"
#include "window/native_window.hpp"
#include "window/window_driver.hpp"
#include "window/window_probe.hpp"
#include "window/x_session.hpp"
#include "log_capture.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <ostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kestrova::window::test {
namespace {

namespace fs = std::filesystem;

// Same value as the #1f8a70 background of both test pages, so screen pixels can be compared with
// it. Change one and the other must follow, or expect_page_shown times out.
constexpr Colour kPageColour{0x1f, 0x8a, 0x70};
// The tests find their window by this title, so it must stay unlike the pages' own titles. Its
// Cyrillic letters also make the _NET_WM_NAME check cover text beyond ASCII.
const std::string kTitle = "Кестрова — проверка окна";

// A page filled with one colour. It asks before being left (the window must close without
// asking anyway) and requests full screen on a click, as resource pages may.
const std::string kColourPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>страница</title>
<style>html, body { margin: 0; height: 100%; overflow: hidden; background: #1f8a70; }</style></head>
<body><script>
window.addEventListener('beforeunload', (event) => { event.preventDefault(); event.returnValue = ''; });
document.addEventListener('keydown', (event) => { document.title = 'клавиша ' + event.key; });
document.addEventListener('click', () => {
  document.title = 'нажато';
  document.documentElement.requestFullscreen().catch((e) => { document.title = 'отказ: ' + e; });
});
</script></body></html>)";

// The page leaves for path from its load event, so opening it is enough to start a download. The
// path goes unescaped into a single-quoted script string and must hold no quote or backslash.
std::string page_that_fetches(const std::string& path) {
    return "<!doctype html><html><body style=\"background:#1f8a70\"><script>"
           "window.addEventListener('load', () => { location.href = '" +
           path +
           "'; });"
           "</script></body></html>";
}

// An existing folder is not an error for create_directories, so this can be called for each
// picture.
fs::path screenshot_folder() {
    fs::path folder = fs::path(KESTROVA_BINARY_DIR) / "screenshots";
    fs::create_directories(folder);
    return folder;
}

CannedReply html(std::string body) {
    return {.content_type = "text/html; charset=utf-8", .body = std::move(body), .headers = {}};
}

// Gives an empty string when the size cannot be read, for instance while the file does not exist
// yet. The download test polls with it, so a missing file must not throw.
std::string read_file(const fs::path& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (error) return {};
    std::string content(size, '\0');
    std::ifstream(path, std::ios::binary).read(content.data(), static_cast<std::streamsize>(size));
    return content;
}

class WindowTest : public ::testing::Test {
protected:
    // A skip or a fatal failure here keeps the test body from running. The skip is checked first
    // because ready() is also false when Xvfb is missing, which would turn the skip into a
    // failure.
    void SetUp() override {
        XSession& x = XSession::shared();
        if (x.skipped()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(x.ready()) << x.error();
    }

    static LoopbackHttpServer& server() {
        // Shared by the tests of one process. Each /fetch/ page navigates to its /files/ partner,
        // whose headers or type lead to a download. The percent-encoded name in the first
        // attachment is the UTF-8 form of the name that the Attachment case expects.
        static LoopbackHttpServer shared({
            {"/", html(kColourPage)},
            {"/fetch/lesson", html(page_that_fetches("/files/lesson"))},
            {"/files/lesson",
             {.content_type = "application/octet-stream",
              .body = "PK lesson bytes",
              .headers = {{"Content-Disposition",
                           "attachment; filename*=UTF-8''%D1%83%D1%80%D0%BE%D0%BA%201.lesson"}}}},
            {"/fetch/zip", html(page_that_fetches("/files/archive.zip"))},
            {"/files/archive.zip", {.content_type = "application/zip", .body = "PK zip bytes", .headers = {}}},
            {"/fetch/escape", html(page_that_fetches("/files/escape"))},
            {"/files/escape",
             {.content_type = "application/octet-stream",
              .body = "escaping bytes",
              .headers = {{"Content-Disposition", "attachment; filename=\"../../.profile\""}}}},
        });
        return shared;
    }

    // Sets just the title and the address; size, maximising and the rest keep the defaults of
    // WindowOptions, which several tests rely on.
    static WindowOptions options(const std::string& path = "/") {
        WindowOptions o;
        o.title = kTitle;
        o.url = server().url(path);
        return o;
    }

    // Opens the window, runs script against it and fails the test with what it threw.
    static void run_window(WindowOptions o,
                           const std::function<void(WindowRemote&, std::shared_future<std::string>)>& script) {
        // The ASSERT returns from run_window alone, so the calling test goes on after it.
        auto window = NativeWindow::create(std::move(o));
        ASSERT_NE(window, nullptr);
        std::promise<std::string> loaded;
        std::shared_future<std::string> first_load = loaded.get_future().share();
        bool load_seen = false;
        window->on_load_finished([&](const std::string& uri) {
            // A promise accepts one value and throws on a second set_value, so later loads, such
            // as a page following the first, are passed over.
            if (!load_seen) loaded.set_value(uri);
            load_seen = true;
        });
        // What the script throws comes back as an exception_ptr, null when it ran through.
        // Rethrowing it is the way to reach its message, which becomes the test's failure text.
        const std::exception_ptr failure = drive(*window, [&](WindowRemote& remote) { script(remote, first_load); });
        if (failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                FAIL() << e.what();
            }
        }
    }

    // Returns the address of the first finished load. It throws instead of using ASSERT, which
    // needs a void function, and the exception also ends the script at once; run_window then
    // reports it.
    static std::string wait_loaded(const std::shared_future<std::string>& load) {
        if (load.wait_for(60s) != std::future_status::ready)
            throw std::runtime_error("the page did not finish loading");
        return load.get();
    }

    // Looks the window up afresh on each call and throws when it is gone, so callers never get
    // nullptr. Call it on the window thread, through remote.call or wait_until.
    static GtkWindow* main_window() {
        GtkWindow* window = find_window(kTitle);
        if (window == nullptr) throw std::runtime_error("no window titled " + kTitle);
        return window;
    }

    // Waits until the page's colour fills area (the window's client area when empty) and
    // saves the screen as name.
    static void expect_page_shown(WindowRemote& remote, const std::string& name,
                                  std::optional<Rect> area = std::nullopt) {
        // Declared outside the lambda so that the last measured share is still there for the
        // failure message.
        double share = 0.0;
        // Each try takes a new picture and asks for the rectangle again, because the window may
        // still be moving or growing. In a 1280 by 900 area, 1,152,000 pixels, fewer than 11,520
        // may differ. The picture is saved on success alone, so the file shows the very frame that
        // passed.
        const bool shown = remote.wait_until([&] {
            GdkPixbuf* image = screenshot();
            share = colour_share(image, kPageColour, area ? *area : window_rect(main_window()));
            if (share > 0.99) gdk_pixbuf_save(image, (screenshot_folder() / name).c_str(), "png", nullptr, nullptr);
            g_object_unref(image);
            return share > 0.99;
        });
        EXPECT_TRUE(shown) << "share of the page colour: " << share;
    }

    // State changes pass through the window manager and arrive later, hence the wait. With the
    // window maximised and in full screen, asking for full screen to be false gives true == false,
    // so polling goes on until that one flag clears; other flags do not matter.
    static bool in_state(WindowRemote& remote, GdkWindowState flag, bool wanted) {
        return remote.wait_until([&] { return ((window_state(main_window()) & flag) != 0) == wanted; });
    }
};

// --- showing the page -----------------------------------------------------------------

struct SizeCase {
    // Used as the stem of the screenshot's file name; the test's own name is made from maximized
    // instead.
    const char* name;
    bool maximized;
};

// GoogleTest finds this overload through the argument's namespace and prints the name in place of
// the struct's raw bytes.
void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

class WindowSizeTest : public WindowTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(WindowSizeTest, ShowsThePageInATitledWindowOfTheAskedSize) {
    WindowOptions o = options();
    o.maximized = GetParam().maximized;
    run_window(o, [&](WindowRemote& remote, std::shared_future<std::string> load) {
        EXPECT_EQ(wait_loaded(load), server().url("/"));
        expect_page_shown(remote, std::string(GetParam().name) + ".png");

        remote.call([&] {
            GtkWindow* window = main_window();
            // The page's own title does not replace the window's.
            EXPECT_EQ(x_text_property(window, "_NET_WM_NAME"), kTitle);
            EXPECT_EQ((window_state(window) & GDK_WINDOW_STATE_MAXIMIZED) != 0, GetParam().maximized);
            const Rect rect = window_rect(window);
            if (GetParam().maximized) {
                // The width must be the full 1600. The height is only bounded from below, since
                // the window manager's title bar may take part of the screen's 1000 rows, but it
                // must exceed the normal window's 900.
                EXPECT_EQ(rect.width, XSession::kScreenWidth);
                EXPECT_GT(rect.height, 900);
            } else {
                // The test asks for no size, so these are the defaults of the window options.
                EXPECT_EQ(rect.width, 1280);
                EXPECT_EQ(rect.height, 900);
            }
            EXPECT_TRUE(gtk_window_get_resizable(window));
        });
    });
    // The browser asks for pages in the interface language.
    const auto languages = server().header_values("/", "accept-language");
    // Guards back() below, which is undefined on an empty list.
    ASSERT_FALSE(languages.empty());
    // Compares the leading language alone, so a value such as "ru-RU,ru;q=0.9" passes whatever
    // region or weights follow.
    EXPECT_EQ(languages.back().substr(0, 2), "ru") << languages.back();
}

INSTANTIATE_TEST_SUITE_P(Window, WindowSizeTest,
                         ::testing::Values(SizeCase{"window_smoke", true}, SizeCase{"window_smoke_normal", false}),
                         [](const auto& param_info) {
                             return std::string(param_info.param.maximized ? "Maximized" : "Normal");
                         });

int closed_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

// The window's first address carries the run's secret; a load that fails is logged
// without it.
TEST_F(WindowTest, AFailedLoadIsLoggedWithoutTheAddressQuery) {
    kestrova::test::LogCapture log;
    WindowOptions o = options();
    // A port that was free a moment ago: the connection is refused.
    const std::string address = "http://127.0.0.1:" + std::to_string(closed_port()) + "/";
    o.url = address + "?token=0123456789abcdef0123456789abcdef";
    auto window = NativeWindow::create(std::move(o));
    ASSERT_NE(window, nullptr);
    std::vector<std::string> lines;
    const std::exception_ptr failure = drive(*window, [&](WindowRemote& remote) {
        const auto failed = [&] {
            lines = log.lines();
            return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
                return line.find("Страница не загрузилась") != std::string::npos;
            });
        };
        EXPECT_TRUE(remote.wait_until(failed));
    });
    ASSERT_FALSE(failure);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "warning Страница не загрузилась: " + address + "?…"),
              lines.end())
        << ::testing::PrintToString(lines);
    for (const std::string& line : lines) EXPECT_EQ(line.find("0123456789abcdef"), std::string::npos) << line;
}

// --- posting and closing --------------------------------------------------------------

TEST_F(WindowTest, PostedTasksRunOnTheWindowThreadInOrder) {
    // run_window runs the window on the thread that calls it, so the test's own thread is the
    // window thread, and the script has to see this id from inside remote.call.
    const auto window_thread = std::this_thread::get_id();
    std::vector<int> order;  // touched only on the window thread
    run_window(options(), [&](WindowRemote& remote, std::shared_future<std::string>) {
        EXPECT_EQ(remote.call([] { return std::this_thread::get_id(); }), window_thread);
        // i is captured by value because the loop moves on before a task runs; a reference would
        // show later values or a dead variable.
        for (int i = 0; i < 200; ++i) remote.window().post([&order, i] { order.push_back(i); });
        // The call is queued behind the 200 posts and waits for its result, so it sees all 200
        // entries only if nothing overtakes them.
        EXPECT_EQ(remote.call([&] { return order.size(); }), 200u);
    });
    for (int i = 0; i < 200; ++i) ASSERT_EQ(order[static_cast<std::size_t>(i)], i);
}

struct CloseCase {
    const char* name;
    // Called on the closer thread, not the window thread, so a case that touches GTK must post its
    // work.
    std::function<void(WindowRemote&)> close;
};

void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

class WindowCloseTest : public WindowTest, public ::testing::WithParamInterface<CloseCase> {};

// Drives the window by hand instead of through run_window, so that the case's own way of closing
// is what ends run().
TEST_P(WindowCloseTest, ClosesWithoutAskingAndRunReturns) {
    auto window = NativeWindow::create(options());
    ASSERT_NE(window, nullptr);
    std::atomic<int> closed_calls{0};
    std::promise<void> loaded;
    std::atomic<bool> load_seen{false};
    window->on_closed([&] { ++closed_calls; });
    window->on_load_finished([&](const std::string&) {
        // exchange returns the previous value: false on the first load, which sets the promise,
        // and true afterwards, which skips the second set_value that would throw.
        if (!load_seen.exchange(true)) loaded.set_value();
    });
    std::atomic<bool> run_returned{false};
    // run() blocks this thread, so the close has to come from another one. It is joined before the
    // test ends because it uses the test's locals by reference.
    std::thread closer([&] {
        WindowRemote remote(*window);
        // Waits for the load so that the page has installed its beforeunload handler; closing
        // earlier would not show that the handler is passed over.
        if (loaded.get_future().wait_for(60s) == std::future_status::ready) GetParam().close(remote);
        // Not window.close(): the case's own way must be enough. A hung run() fails the
        // test through ctest's time limit.
    });
    window->run();
    run_returned = true;
    closer.join();
    EXPECT_TRUE(run_returned);
    EXPECT_EQ(closed_calls, 1);

    // After closing, tasks are dropped rather than run against a window that is gone.
    bool ran = false;
    // The NativeWindow object still exists here, only its window has closed, so these calls have
    // to be accepted and do nothing.
    window->post([&] { ran = true; });
    window->toggle_fullscreen();
    // Runs whatever is still queued on the default context, without blocking, until nothing is
    // ready. Without this a task that was wrongly queued would go unnoticed.
    while (g_main_context_iteration(nullptr, FALSE)) {}
    EXPECT_FALSE(ran);
}

TEST_F(WindowTest, CloseBeforeRunMakesRunReturn) {
    auto window = NativeWindow::create(options());
    ASSERT_NE(window, nullptr);
    int closed_calls = 0;
    window->on_closed([&] { ++closed_calls; });
    // No loop is running yet, so the request has to be remembered until run() starts. on_closed
    // must fire once over both runs, not once per run.
    window->close();
    window->run();
    EXPECT_EQ(closed_calls, 1);
    window->run();  // closed already: returns at once
    EXPECT_EQ(closed_calls, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Window, WindowCloseTest,
    ::testing::Values(CloseCase{"CloseFromAnotherThread", [](WindowRemote& remote) { remote.window().close(); }},
                      CloseCase{"UserClosesTheWindow",
                                [](WindowRemote& remote) {
                                    // gtk_window_close asks in the way a title bar's close button
                                    // does, so it takes the path of a user closing the window. It
                                    // is posted because GTK belongs to the window thread.
                                    remote.window().post([] { gtk_window_close(find_window(kTitle)); });
                                }}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// --- full screen ----------------------------------------------------------------------

TEST_F(WindowTest, ToggleFullscreenFromAnotherThreadFillsTheScreenAndComesBack) {
    run_window(options(), [&](WindowRemote& remote, std::shared_future<std::string> load) {
        wait_loaded(load);
        // options() does not ask for this; the window starts maximised by default. Waiting for it
        // here gives the return from full screen a known state to come back to.
        ASSERT_TRUE(in_state(remote, GDK_WINDOW_STATE_MAXIMIZED, true));

        remote.window().toggle_fullscreen();
        // The toggle works from the state that is shown, so the test waits for each change before
        // toggling again.
        ASSERT_TRUE(in_state(remote, GDK_WINDOW_STATE_FULLSCREEN, true));
        // The area is the whole screen, not the client area, so a remaining title bar counts
        // against the share. A strip 10 rows high across 1600 columns is already 1% of the
        // 1,600,000 pixels and fails the check.
        expect_page_shown(remote, "window_fullscreen.png", Rect{0, 0, XSession::kScreenWidth, XSession::kScreenHeight});

        remote.window().toggle_fullscreen();
        ASSERT_TRUE(in_state(remote, GDK_WINDOW_STATE_FULLSCREEN, false));
        EXPECT_TRUE(in_state(remote, GDK_WINDOW_STATE_MAXIMIZED, true));

        // set_fullscreen states the wanted state; saying it twice changes nothing more.
        remote.window().set_fullscreen(true);
        remote.window().set_fullscreen(true);
        // Had the second call acted as a toggle, the window would settle outside full screen and
        // this wait would fail.
        ASSERT_TRUE(in_state(remote, GDK_WINDOW_STATE_FULLSCREEN, true));
        remote.window().set_fullscreen(false);
        EXPECT_TRUE(in_state(remote, GDK_WINDOW_STATE_FULLSCREEN, false));
    });
}

TEST_F(WindowTest, PageMayRequestFullscreenAndTheToggleThenLeavesIt) {
    run_window(options(), [&](WindowRemote& remote, std::shared_future<std::string> load) {
        wait_loaded(load);
        // The click lands on whatever is on the screen at that point, so the page has to be
        // visible first.
        expect_page_shown(remote, "window_before_click.png");
        remote.call([] {
            const Rect rect = window_rect(main_window());
            // Goes through the X server because a page may enter full screen only in answer to a
            // user's action. The middle of the client area is well away from the title bar; with x
            // = 0 and width 1600 the click falls at column 800.
            click_at(rect.x + rect.width / 2, rect.y + rect.height / 2);
        });
        const bool clicked = remote.wait_until([] {
            const gchar* title = webkit_web_view_get_title(find_view(main_window()));
            // Either title set after the click passes, also the one for a refused request. That
            // separates a lost click from a refusal, whose text appears in the next check's
            // message.
            return title != nullptr && std::string(title) != "страница";
        });
        ASSERT_TRUE(clicked) << "the page did not see the click";
        EXPECT_TRUE(in_state(remote, GDK_WINDOW_STATE_FULLSCREEN, true))
            << remote.call([] { return std::string(webkit_web_view_get_title(find_view(main_window()))); });
        // The toggle starts from what is shown, not from what it last asked for.
        remote.window().toggle_fullscreen();
        // The page, not the toggle, entered full screen, so a toggle going by its own last request
        // would try to enter again and the flag would stay set.
        EXPECT_TRUE(in_state(remote, GDK_WINDOW_STATE_FULLSCREEN, false));
    });
}

// --- icon -------------------------------------------------------------------------------

struct IconCase {
    // Exactly one source applies to a case: format makes a real image, otherwise bytes are written
    // raw, and with both null the path names a file that does not exist.
    const char* name;
    const char* file;    // under the test's folder; "" for no path at all
    const char* format;  // written by gdk-pixbuf in this format; nullptr: the bytes below
    const char* bytes;   // written as they are when format is nullptr; nullptr: no file
    int size;            // the icon's width and height on the window; 0: no icon
};

void PrintTo(const IconCase& c, std::ostream* out) { *out << c.name; }

constexpr unsigned long kIconPixel = 0xffd03030;  // ARGB

class WindowIconTest : public WindowTest, public ::testing::WithParamInterface<IconCase> {};

TEST_P(WindowIconTest, IconFromFileOrNoneWithoutFailing) {
    const IconCase& c = GetParam();
    // Each case has its own folder under the session's temporary HOME, so cases do not see each
    // other's files and the folder goes away with the session.
    const fs::path folder = fs::path(XSession::shared().home()) / ("icon-" + std::string(c.name));
    fs::create_directories(folder);
    const fs::path file = folder / c.file;
    if (c.format != nullptr) {
        GdkPixbuf* icon = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, c.size, c.size);
        // GdkPixbuf takes the alpha in the lowest byte, while kIconPixel has it in the highest: d0
        // 30 30 ff here is ff d0 30 30 there.
        gdk_pixbuf_fill(icon, 0xd03030ff);  // RGBA of kIconPixel
        ASSERT_TRUE(gdk_pixbuf_save(icon, file.c_str(), c.format, nullptr, nullptr));
        g_object_unref(icon);
    } else if (c.bytes != nullptr) {
        std::ofstream(file, std::ios::binary) << c.bytes;
    }
    WindowOptions o = options();
    // Joining the folder with an empty name would still give the folder's path, so the NoPath case
    // has to pass an empty string explicitly.
    o.icon_path = *c.file != '\0' ? file.string() : std::string();
    run_window(o, [&](WindowRemote& remote, std::shared_future<std::string> load) {
        wait_loaded(load);
        // Also checked for missing and broken icons: a bad icon must not stop the window from
        // showing its page.
        expect_page_shown(remote, "window_icon.png");
        const auto icon = remote.call([] { return x_icon(main_window()); });
        if (c.size == 0) {
            // GTK's own default icon, or none: never a stale one.
            EXPECT_TRUE(!icon || icon->first_pixel != kIconPixel);
        } else {
            // Stops the script before icon is dereferenced when the window has none.
            ASSERT_TRUE(icon.has_value());
            EXPECT_EQ(icon->width, c.size);
            EXPECT_EQ(icon->height, c.size);
            EXPECT_EQ(icon->first_pixel, kIconPixel);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Window, WindowIconTest,
                         ::testing::Values(IconCase{"Png", "icon.png", "png", nullptr, 48},
                                           IconCase{"Ico", "icon.ico", "ico", nullptr, 32},
                                           IconCase{"Missing", "absent.ico", nullptr, nullptr, 0},
                                           IconCase{"NotAnImage", "broken.png", nullptr, "not an image", 0},
                                           IconCase{"NoPath", "", nullptr, nullptr, 0}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// --- developer tools ----------------------------------------------------------------

struct DeveloperToolsCase {
    const char* name;
    bool enabled;
    unsigned long key;
    // Holds both modifiers together; press_key gets this value for control and for shift.
    bool control_shift;
};

void PrintTo(const DeveloperToolsCase& c, std::ostream* out) { *out << c.name; }

class DeveloperToolsTest : public WindowTest, public ::testing::WithParamInterface<DeveloperToolsCase> {};

TEST_P(DeveloperToolsTest, ShortcutOpensTheInspectorOnlyWhenEnabled) {
    const DeveloperToolsCase& c = GetParam();
    WindowOptions o = options();
    o.developer_tools = c.enabled;
    run_window(o, [&](WindowRemote& remote, std::shared_future<std::string> load) {
        wait_loaded(load);
        expect_page_shown(remote, "window_developer_tools.png");
        EXPECT_EQ(remote.call([] {
            // Compared with FALSE to turn the gboolean into a bool, so that both sides of
            // EXPECT_EQ have the same type.
            return webkit_settings_get_enable_developer_extras(
                       webkit_web_view_get_settings(find_view(main_window()))) != FALSE;
        }),
                  c.enabled);
        remote.call([&] { press_key(c.key, c.control_shift, c.control_shift); });
        // The inspector has a web view only once it has been opened, so a null pointer means
        // closed. Both uses below run it on the window thread.
        auto inspector_open = [] {
            return webkit_web_inspector_get_web_view(webkit_web_view_get_inspector(find_view(main_window()))) !=
                   nullptr;
        };
        if (c.enabled) {
            EXPECT_TRUE(remote.wait_until(inspector_open));
        } else {
            // Without developer tools the key reaches the page like any other.
            const bool reached_page = remote.wait_until([] {
                const gchar* title = webkit_web_view_get_title(find_view(main_window()));
                // rfind with position 0 matches at the start alone, making it a prefix test:
                // "клавиша F12" passes, the page's first title does not.
                return title != nullptr && std::string(title).rfind("клавиша ", 0) == 0;
            });
            EXPECT_TRUE(reached_page);
            // Checked after the page has reported the key, so the key press is known to have been
            // handled; checked earlier, a closed inspector would prove nothing.
            EXPECT_FALSE(remote.call(inspector_open));
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Window, DeveloperToolsTest,
                         ::testing::Values(DeveloperToolsCase{"F12", true, GDK_KEY_F12, false},
                                           DeveloperToolsCase{"CtrlShiftI", true, GDK_KEY_I, true},
                                           DeveloperToolsCase{"Disabled", false, GDK_KEY_F12, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// --- downloads ----------------------------------------------------------------------

struct DownloadCase {
    const char* name;
    // Opens a page that then navigates to the file, so the download starts as it would from a link
    // in a page.
    const char* page;
    const char* body;
    const char* proposed;  // the name the save dialog offers; nullptr: any plain name
};

void PrintTo(const DownloadCase& c, std::ostream* out) { *out << c.name; }

class DownloadTest : public WindowTest, public ::testing::WithParamInterface<DownloadCase> {};

TEST_P(DownloadTest, SaveDialogOffersTheServersNameAndSavesThere) {
    const DownloadCase& c = GetParam();
    const fs::path folder = fs::path(XSession::shared().home()) / ("downloads-" + std::string(c.name));
    fs::create_directories(folder);
    run_window(options(c.page), [&](WindowRemote& remote, std::shared_future<std::string>) {
        // Waits for the dialog and not for a load, because the navigation ends in a download
        // instead of a page.
        ASSERT_TRUE(remote.wait_until([] { return find_save_dialog() != nullptr; })) << "no save dialog";
        const std::string proposed = remote.call([] {
            gchar* name = gtk_file_chooser_get_current_name(find_save_dialog());
            // GTK hands over a newly allocated string, or null, so it is copied into text and
            // freed before returning.
            std::string text = name != nullptr ? name : "";
            g_free(name);
            return text;
        });
        if (c.proposed != nullptr) {
            EXPECT_EQ(proposed, c.proposed);
        } else {
            // With no exact name expected, the offer must still be one plain file name. For the
            // header's "../../.profile", keeping the slashes would lead out of the chosen folder
            // and a leading dot would make a hidden file.
            EXPECT_FALSE(proposed.empty());
            EXPECT_EQ(proposed.find('/'), std::string::npos) << proposed;
            EXPECT_NE(proposed.front(), '.') << proposed;
        }
        remote.call([&] {
            GtkFileChooser* dialog = find_save_dialog();
            // The folder is set before the response, which acts as pressing Save; the other order
            // would save into the folder the dialog opened with.
            gtk_file_chooser_set_current_folder(dialog, folder.c_str());
            gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
        });
        const fs::path saved = folder / proposed;
        // A file can exist while it is still being written, so the wait ends only when its whole
        // content equals the served body.
        const bool written = remote.wait_until([&] { return fs::exists(saved) && read_file(saved) == c.body; });
        EXPECT_TRUE(written) << saved;
        EXPECT_FALSE(remote.call([] { return find_save_dialog() != nullptr; }));
    });
}

INSTANTIATE_TEST_SUITE_P(
    Window, DownloadTest,
    ::testing::Values(DownloadCase{"Attachment", "/fetch/lesson", "PK lesson bytes", "урок 1.lesson"},
                      DownloadCase{"TypeTheViewCannotShow", "/fetch/zip", "PK zip bytes", "archive.zip"},
                      DownloadCase{"NameReachingOutOfTheFolder", "/fetch/escape", "escaping bytes", nullptr}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace kestrova::window::test
