// The client as the event loop sees it: requests run beside the loop, which keeps
// turning, and their results come back to it.
#include "silent_address.hpp"
#include "test_installer.hpp"
#include "archive/pack_folder.hpp"
#include "update/linked_service.hpp"
#include "update/update_client.hpp"
#include "update_peer.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>
#include <functional>
#include <thread>

namespace {

namespace asio = boost::asio;

struct ChildProcess {
    int id = 0;
    char state = 0;
};

// A file of /proc, or nothing once its process has gone: reading a file of a process
// that ends meanwhile fails (ESRCH), which a stream reports by throwing.
std::string proc_file(const std::string& path) {
    std::string text;
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(file, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
    ::close(file);
    return text;
}

// This process's children, living or ended and not reaped.
std::vector<ChildProcess> child_processes() {
    std::vector<ChildProcess> found;
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/proc", error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string text = proc_file(entry->path() / "stat");
        // "pid (name) state ppid ...": the name may hold blanks, so read after its ")".
        const auto close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 1));
        char state = 0;
        int parent = 0;
        rest >> state >> parent;
        if (parent == ::getpid()) found.push_back({std::stoi(name), state});
    }
    return found;
}

std::string command_line_of(int process) { return proc_file("/proc/" + std::to_string(process) + "/cmdline"); }

// The children running an update request (the tests' update service is a child too).
std::vector<ChildProcess> request_processes() {
    auto children = child_processes();
    // Children that have ended are dropped as well, since their command line reads as empty; use
    // child_processes() to look for those.
    std::erase_if(children, [](const ChildProcess& child) {
        return command_line_of(child.id).find("--update-request") == std::string::npos;
    });
    return children;
}

// The ids of this process's children that have ended and are not reaped.
std::vector<int> zombie_children() {
    std::vector<int> found;
    for (const auto& child : child_processes())
        if (child.state == 'Z') found.push_back(child.id);
    return found;
}

// What the default logger writes meanwhile, as "level|text" lines.
class CapturedLog {
public:
    CapturedLog() : previous_(spdlog::default_logger()) {
        // The sink keeps a reference to text_, so the logger must not stay the default beyond this
        // object. The destructor puts the earlier one back before text_ is gone.
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(text_);
        // %l is the level's full name, which is why the tests search for "error|" and "warning|".
        sink->set_pattern("%l|%v");
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("captured", sink));
    }
    ~CapturedLog() { spdlog::set_default_logger(previous_); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;
    [[nodiscard]] std::string text() const { return text_.str(); }

private:
    std::shared_ptr<spdlog::logger> previous_;
    std::ostringstream text_;
};

const std::string request_program = KESTROVA_REQUEST_PROGRAM;
// Hands the client the functions linked into the test program, so these tests need no module in a
// folder.
const kestrova::update::UpdateClient::ServiceLoader linked_service = [] { return &kestrova::update::linked_service_functions(); };

using kestrova::test::TempDir;
using kestrova::test::UpdatePeer;
using namespace kestrova::update;

class UpdateClientOnLoop : public kestrova::test::PeerTest {
protected:
    // The peer's settings with the probe sent to a loopback port of the test's own.
    static ServiceSettings probing(const UpdatePeer& peer, std::uint16_t port, std::chrono::milliseconds timeout) {
        auto settings = peer.settings();
        settings.probe_address = "https://127.0.0.1:" + std::to_string(port) + "/";
        settings.probe_timeout = timeout;
        return settings;
    }
    // The links of "p1" lead to a download whose answer never brings its body.
    static void offer_stalling_download(UpdatePeer& peer) {
        // The temporary stream closes at the end of the statement, so the peer finds all 1000
        // bytes on disk.
        std::ofstream(peer.file("update.zip")) << std::string(1000, 'a');
        auto config = peer.config();
        config["links"]["p1"] = {{{"LinuxLink", peer.file_address("update.zip", "slow")}}};
        peer.configure(config);
    }
    // Runs the task on a loop that also counts 10 ms ticks; answers the ticks seen
    // while the task waited.
    int run_counting_ticks(std::function<asio::awaitable<void>()> task) {
        asio::io_context loop;
        int ticks = 0;
        bool done = false;
        asio::steady_timer timer(loop);
        // A std::function, so that the lambda can call itself by name and arm the timer again
        // after each tick.
        std::function<void()> tick = [&] {
            timer.expires_after(std::chrono::milliseconds(10));
            timer.async_wait([&](boost::system::error_code ec) {
                // ec is set when the cancel below hits a pending wait. done covers a wait that had
                // already expired by then; without it the timer would be armed again and run()
                // would not return.
                if (ec || done) return;
                ++ticks;
                tick();
            });
        };
        tick();
        asio::co_spawn(
            loop,
            [&]() -> asio::awaitable<void> {
                // The coroutine uses the captures of the lambda held in task, so task must outlive
                // the loop's run, which it does as a parameter of this function.
                co_await task();
                done = true;
                // With the timer cancelled nothing is left to wait for, so run() returns.
                timer.cancel();
            },
            asio::detached);
        loop.run();
        EXPECT_TRUE(done);
        return ticks;
    }
};

TEST_F(UpdateClientOnLoop, TheLoopKeepsTurningWhileTheProbeWaitsForASilentPeer) {
    kestrova::test::SilentAddress silent;
    UpdatePeer peer(certificates());
    const auto settings = probing(peer, silent.port(), std::chrono::milliseconds(600));
    UpdateClient client(settings, request_program, linked_service);
    // Starts as the opposite of the expected result, so a probe that never answered would fail the
    // test.
    bool online = true;
    const int ticks =
        run_counting_ticks([&]() -> asio::awaitable<void> { online = co_await client.check_internet_connection(); });
    EXPECT_FALSE(online);
    // 600 ms of waiting leave room for dozens of 10 ms ticks; a blocked loop gets none.
    EXPECT_GT(ticks, 10);
}

TEST_F(UpdateClientOnLoop, TheVersionAndTheRunComeBackToTheLoop) {
    UpdatePeer peer(certificates());
    kestrova::test::InstallerKeys keys;
    TempDir home;
    TempDir content;
    const auto marker = home.path() / "marker";
    kestrova::test::write_installer(content.path() / "kestrova-installer.run", marker);
    // Signing has to come before packing: the signature is written beside the installer and goes
    // into the archive with it.
    keys.sign(content.path() / "kestrova-installer.run");
    std::ofstream(content.path() / "data.bin") << std::string(500000, 'z');
    ASSERT_TRUE(kestrova::archive::pack_folder(content.path(), peer.file("update.zip")).ok());
    auto config = peer.config();
    config["versions"]["p1"] = {"9.3.0"};
    config["links"]["p1"] = {{{"LinuxLink", peer.file_address("update.zip")}}};
    peer.configure(config);
    auto settings = peer.settings();
    // Must be the public half of the key that signed the installer above.
    settings.installer_public_key = keys.public_key();
    UpdateClient client(settings, request_program, linked_service);

    // run_counting_ticks runs the loop on the calling thread, so this is the loop's thread too.
    const auto loop_thread = std::this_thread::get_id();
    std::vector<std::thread::id> progress_threads;
    std::uint64_t last_received = 0;
    std::thread::id resumed_on;
    bool version_ok = false;
    bool run_ok = false;
    run_counting_ticks([&]() -> asio::awaitable<void> {
        const auto version = co_await client.get_version("p1");
        version_ok = version.ok() && *version == "9.3.0";
        // A failed request in between must leave the client usable for the run that follows.
        const auto missing = co_await client.get_version("unknown");
        EXPECT_FALSE(missing.ok());
        // Called on the run's own thread and writes without a lock. The two variables are read
        // only once the run's result is back on the loop.
        const auto run = co_await client.start_update("p1", home.path().string(), [&](const DownloadProgress& p) {
            progress_threads.push_back(std::this_thread::get_id());
            last_received = p.received;
        });
        run_ok = run.ok();
        resumed_on = std::this_thread::get_id();
    });
    EXPECT_TRUE(version_ok);
    EXPECT_TRUE(run_ok);
    EXPECT_EQ(resumed_on, loop_thread);
    // Waited for rather than looked up once, so the test does not rely on the installer having
    // finished when the run's result arrives.
    EXPECT_TRUE(kestrova::test::wait_for_file(marker));
    ASSERT_FALSE(progress_threads.empty());
    // The run's own thread reports; the page hands the reports to the loop itself.
    for (const auto& id : progress_threads) EXPECT_NE(id, loop_thread) << "progress was reported on the loop";
    // The last report has to equal the archive's full size, so progress ends at the whole
    // download.
    EXPECT_EQ(last_received, std::filesystem::file_size(peer.file("update.zip")));
    // The installer has ended and nothing is left of it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!zombie_children().empty() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(zombie_children(), std::vector<int>{}) << "the installer was not reaped";
}

// The requests the peer saw whose path is the one given.
std::size_t requests_to(const UpdatePeer& peer, const std::string& path) {
    std::size_t count = 0;
    for (const auto& request : peer.requests())
        if (request.value("path", "") == path) ++count;
    return count;
}

// 300 page builds at once, as a note's pictures can set off: one probe and one
// version request, one process at a time, the same answer for every build.
TEST_F(UpdateClientOnLoop, ChecksAskedForAtOnceShareOneAndARecentAnswerIsGivenAgain) {
    UpdatePeer peer(certificates());
    auto config = peer.config();
    config["versions"]["p1"] = {"9.3.0"};
    peer.configure(config);
    UpdateClient client(peer.settings(), request_program, linked_service, {.answered = std::chrono::hours(1)});
    std::atomic<bool> watching{true};
    std::size_t most_at_once = 0;
    std::thread watcher([&] {
        while (watching.load()) {
            most_at_once = std::max(most_at_once, request_processes().size());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    constexpr int builds = 300;
    int answered = 0;
    int ended = 0;
    run_counting_ticks([&]() -> asio::awaitable<void> {
        auto executor = co_await asio::this_coro::executor;
        for (int i = 0; i < builds; ++i)
            asio::co_spawn(
                executor,
                [&]() -> asio::awaitable<void> {
                    const auto answer = co_await client.check_for_update("p1");
                    if (answer.online && answer.version.ok() && *answer.version == "9.3.0") ++answered;
                    ++ended;
                },
                asio::detached);
        while (ended < builds) {
            asio::steady_timer wait(executor, std::chrono::milliseconds(5));
            co_await wait.async_wait(asio::use_awaitable);
        }
        // Later, within the time an answer is kept: no request at all.
        const auto again = co_await client.check_for_update("p1");
        EXPECT_TRUE(again.version.ok() && *again.version == "9.3.0");
    });
    watching = false;
    watcher.join();
    EXPECT_EQ(answered, builds);
    EXPECT_EQ(requests_to(peer, "/"), 1U) << "probes";
    EXPECT_EQ(requests_to(peer, "/api/products/get_version_by_uin/p1"), 1U) << "version requests";
    EXPECT_LE(most_at_once, 1U) << "request processes side by side";
}

// Two builds one after the other: the second checks anew only once the time its
// answer is kept is over, an offline answer kept for a time of its own.
TEST_F(UpdateClientOnLoop, AnAnswerIsKeptOnlyForItsTime) {
    kestrova::test::ClosedPort closed;
    UpdatePeer peer(certificates());
    auto config = peer.config();
    config["versions"]["p1"] = {"9.3.0"};
    peer.configure(config);
    using std::chrono::hours;
    struct Case {
        std::string name;
        bool offline;
        CheckReuse reuse;
        std::size_t checks;
    };
    const std::vector<Case> cases{
        {"answered, kept", false, {.answered = hours(1), .failed = {}}, 1},
        {"answered, its time over", false, {.answered = {}, .failed = hours(1)}, 2},
        {"offline, kept", true, {.answered = {}, .failed = hours(1)}, 1},
        {"offline, its time over", true, {.answered = hours(1), .failed = {}}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        const auto probes_before = requests_to(peer, "/");
        const auto settings =
            c.offline ? probing(peer, closed.port(), std::chrono::milliseconds(2000)) : peer.settings();
        UpdateClient client(settings, request_program, linked_service, c.reuse);
        run_counting_ticks([&]() -> asio::awaitable<void> {
            for (int i = 0; i < 2; ++i) {
                const auto answer = co_await client.check_for_update("p1");
                EXPECT_EQ(answer.online, !c.offline);
            }
        });
        // A probe of the closed port logs its failure once.
        const auto text = log.text();
        std::size_t failed_probes = 0;
        for (auto at = text.find("error|"); at != std::string::npos; at = text.find("error|", at + 1)) ++failed_probes;
        EXPECT_EQ(c.offline ? failed_probes : requests_to(peer, "/") - probes_before, c.checks) << text;
    }
}

TEST_F(UpdateClientOnLoop, ASecondRunWhileOneIsUnderWayFailsAtOnceAndTheFirstGoesOn) {
    UpdatePeer peer(certificates());
    offer_stalling_download(peer);
    auto settings = peer.settings();
    // The short stall limit and the single attempt let the first run end by itself after about 300
    // ms, long enough for the second to be refused meanwhile.
    settings.stall_timeout = std::chrono::milliseconds(300);
    settings.download_attempts = 1;
    TempDir home;
    UpdateClient client(settings, request_program, linked_service);
    bool first_ended = false;
    bool second_failed_first = false;
    run_counting_ticks([&]() -> asio::awaitable<void> {
        auto executor = co_await asio::this_coro::executor;
        // Spawned on the same loop, the first run proceeds only while this coroutine is suspended.
        // It uses local variables by reference, so this coroutine may not return before
        // first_ended.
        asio::co_spawn(
            executor,
            [&]() -> asio::awaitable<void> {
                (void)co_await client.start_update("p1", home.path().string(), {});
                first_ended = true;
            },
            asio::detached);
        // Waits on a timer instead of spinning: each co_await gives the loop a turn in which the
        // first run can start.
        while (!client.update_running()) {
            asio::steady_timer wait(executor, std::chrono::milliseconds(1));
            co_await wait.async_wait(asio::use_awaitable);
        }
        const auto second = co_await client.start_update("p1", home.path().string(), {});
        // Both parts matter: the second run was refused, and it was refused while the first was
        // still going, not after queueing behind it.
        second_failed_first = !second.ok() && !first_ended;
        while (!first_ended) {
            asio::steady_timer wait(executor, std::chrono::milliseconds(10));
            co_await wait.async_wait(asio::use_awaitable);
        }
        // The client is free for another run as soon as the first result has been delivered.
        EXPECT_FALSE(client.update_running());
    });
    EXPECT_TRUE(second_failed_first);
    EXPECT_TRUE(first_ended);
}

TEST_F(UpdateClientOnLoop, DestroyingTheClientStopsARunningDownload) {
    UpdatePeer peer(certificates());
    offer_stalling_download(peer);
    auto settings = peer.settings();
    // Far above the 5 seconds allowed below, so a stall timeout cannot be what ends the download.
    settings.stall_timeout = std::chrono::seconds(60);
    TempDir home;
    asio::io_context loop;
    // Held by pointer so that it can be destroyed at a chosen moment while the loop is still
    // running.
    auto client = std::make_unique<UpdateClient>(settings, request_program, linked_service);
    asio::co_spawn(
        loop, [&]() -> asio::awaitable<void> { (void)co_await client->start_update("p1", home.path().string(), {}); },
        asio::detached);
    // The loop needs a thread of its own because this one destroys the client. Three requests, the
    // login, the links and the download, mean that the download has begun.
    std::thread runner([&] { loop.run_for(std::chrono::seconds(30)); });
    while (peer.requests().size() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto started = std::chrono::steady_clock::now();
    client.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    // Ends run_for before its 30 seconds are over. The thread has to be joined before loop and the
    // other captured objects go out of scope.
    loop.stop();
    runner.join();
}

TEST_F(UpdateClientOnLoop, TheCheckProcessLogsHereAndARefusedProbeMeansOffline) {
    kestrova::test::ClosedPort closed;
    UpdatePeer peer(certificates());
    // A refused connection fails at once, so the 2 second limit is not what ends this probe.
    UpdateClient client(probing(peer, closed.port(), std::chrono::milliseconds(2000)), request_program, linked_service);
    CapturedLog log;
    bool online = true;
    std::string missing_reason;
    run_counting_ticks([&]() -> asio::awaitable<void> {
        online = co_await client.check_internet_connection();
        const auto missing = co_await client.get_version("unknown");
        if (!missing.ok()) missing_reason = missing.reason();
    });
    EXPECT_FALSE(online);
    // libcurl's own text of the refused connection, written by the request process.
    EXPECT_NE(log.text().find("error|"), std::string::npos) << log.text();
    // The port number ties the error line to this probe rather than to some other failure.
    EXPECT_NE(log.text().find(std::to_string(closed.port())), std::string::npos) << log.text();
    // The service's refusal comes back with its reason and is logged here.
    EXPECT_FALSE(missing_reason.empty());
    EXPECT_NE(log.text().find("warning|" + missing_reason), std::string::npos) << log.text();
}

// A request process that cannot start, or ends without an answer, or answers
// something else: the probe means offline and the version fails, logged, at once.
TEST_F(UpdateClientOnLoop, ACheckProcessWithoutAnAnswerFailsTheCheck) {
    UpdatePeer peer(certificates());
    auto config = peer.config();
    // The service does offer a version for "p1", so a failure can only come from the request
    // program.
    config["versions"]["p1"] = {"9.3.0"};
    peer.configure(config);
    // In turn: cannot be started, ends with 0 and no output, ends with 1 and no output, and prints
    // its own arguments in place of an answer.
    const std::vector<std::string> programs{"/nonexistent/kestrova", "/bin/true", "/bin/false", "/bin/echo"};
    for (const auto& program : programs) {
        SCOPED_TRACE(program);
        UpdateClient client(peer.settings(), program, linked_service);
        CapturedLog log;
        bool online = true;
        bool version_ok = true;
        run_counting_ticks([&]() -> asio::awaitable<void> {
            online = co_await client.check_internet_connection();
            version_ok = (co_await client.get_version("p1")).ok();
        });
        EXPECT_FALSE(online);
        EXPECT_FALSE(version_ok);
        // A failed probe is logged as an error and a failed version request as a warning, so each
        // of the two calls must leave its line.
        EXPECT_NE(log.text().find("error|"), std::string::npos) << log.text();
        EXPECT_NE(log.text().find("warning|"), std::string::npos) << log.text();
    }
}

TEST_F(UpdateClientOnLoop, DestroyingTheClientEndsAWaitingCheckProcess) {
    // Declared first and so destroyed last: the capture also covers what is logged while the
    // client is being destroyed.
    CapturedLog log;
    kestrova::test::SilentAddress silent;
    UpdatePeer peer(certificates());
    // With a 60 second limit on a silent peer, only the client's destruction can end the request
    // in time.
    const auto settings = probing(peer, silent.port(), std::chrono::seconds(60));
    asio::io_context loop;
    auto client = std::make_unique<UpdateClient>(settings, request_program, linked_service);
    asio::co_spawn(
        loop, [&]() -> asio::awaitable<void> { (void)co_await client->check_internet_connection(); },
        asio::detached);
    std::thread runner([&] { loop.run_for(std::chrono::seconds(30)); });
    std::vector<ChildProcess> children;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // A new child shows its parent's command line until it runs the request program, so it is
    // found only once its own arguments are in place.
    while ((children = request_processes()).empty() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(children.size(), 1U);
    // The account's password goes through the process's input, not its command line.
    const std::string arguments = command_line_of(children.front().id);
    EXPECT_NE(arguments.find("probe"), std::string::npos);
    EXPECT_EQ(arguments.find(settings.account_password), std::string::npos);

    const auto started = std::chrono::steady_clock::now();
    client.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    const int request = children.front().id;
    // Looks through all children, not request_processes(): an ended but unreaped request has an
    // empty command line and would be missed there.
    for (const auto& child : child_processes()) EXPECT_NE(child.id, request) << "the request process was left behind";
    loop.stop();
    runner.join();
    // Stopped because the program ends: nothing to report after its last line.
    EXPECT_EQ(log.text().find("error|"), std::string::npos) << log.text();
}

}  // namespace
