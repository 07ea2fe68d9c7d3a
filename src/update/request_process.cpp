/*
 * Runs one service request in a child process and turns its output into a JSON value or a failure.
 * The settings are written into the child's input pipe before it exists, then the child is spawned
 * with its input and output on the two pipes. The parent reads until end of file, cancel or the
 * size limit, passing each finished line to take_line, which logs it or stores it in Reading. Once
 * the child is running, every path goes through waitpid before the result is judged, so no zombie
 * is left behind.
 */
#include "update/request_process.hpp"

#include "models/file_descriptor.hpp"
#include "update/service_settings_json.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <spdlog/spdlog.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

extern char** environ;

namespace kestrova::update {

namespace {

using nlohmann::json;

// The answer and the log lines together; the service's answers are small documents.
constexpr std::size_t output_limit = 4U << 20;

struct Pipe {
    models::FileDescriptor read_end;
    models::FileDescriptor write_end;
};

std::optional<Pipe> make_pipe() {
    std::array<int, 2> ends{};
    // O_CLOEXEC keeps both ends out of any other program started meanwhile; a stray copy of a
    // write end would hold back end of file.
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) return std::nullopt;
    return Pipe{models::FileDescriptor(ends[0]), models::FileDescriptor(ends[1])};
}

std::string system_text(int error) { return std::strerror(error); }

// Ends with the process: its exit, or the signal that ended it.
std::string ending_of(int status) {
    if (WIFEXITED(status)) return "процесс запроса завершился с кодом " + std::to_string(WEXITSTATUS(status));
    return "процесс запроса прерван сигналом " + std::to_string(WTERMSIG(status));
}

// Both fields may be filled, since a later line does not clear an earlier one; the failure then
// wins when the result is judged.
struct Reading {
    std::optional<json> answer;
    std::optional<std::string> failure;
};

// One line of the process: a log line is logged at once, the rest is its answer.
void take_line(std::string_view text, Reading& reading) {
    // With exceptions off, broken JSON becomes a discarded value, which is no object and so ends
    // in the same failure as an array or a number.
    json line = json::parse(text, nullptr, false);
    if (!line.is_object()) {
        reading.failure = "процесс запроса ответил не объектом JSON";
        return;
    }
    if (const auto log = line.find("log"); log != line.end() && log->is_string()) {
        auto level = spdlog::level::from_str(log->get<std::string>());
        // from_str gives off for names it does not recognise, and a message logged at that level
        // would be lost or misplaced.
        if (level == spdlog::level::off) level = spdlog::level::info;  // a name this side does not know
        const auto message = line.find("text");
        spdlog::log(level, "{}", message != line.end() && message->is_string() ? message->get<std::string>() : "");
    } else if (const auto answer = line.find("answer"); answer != line.end()) {
        reading.answer = std::move(*answer);
    } else if (const auto failure = line.find("failure"); failure != line.end() && failure->is_string()) {
        reading.failure = failure->get<std::string>();
    } else {
        reading.failure = "процесс запроса ответил без ответа";
    }
}

}  // namespace

models::Expected<json> run_request_process(const std::string& program, std::string_view request,
                                           const ServiceSettings& settings, const std::string& uid,
                                           const std::atomic<bool>* cancel) {
    auto input_pipe = make_pipe();
    auto output_pipe = make_pipe();
    if (!input_pipe || !output_pipe) return models::Failure{"нет канала к процессу запроса: " + system_text(errno)};

    // Written whole before the start: it fits the pipe's buffer, so the write never
    // waits, and never meets a reader that is gone.
    const std::string input =
        json{{"settings", settings_json(settings)}, {"uid", uid}}.dump(-1, ' ', false, json::error_handler_t::replace);
    // The pipe's capacity is asked for, not assumed. Nobody is reading yet, so a write larger than
    // this would block forever.
    const int capacity = ::fcntl(input_pipe->write_end.get(), F_GETPIPE_SZ);
    if (capacity < 0 || input.size() > static_cast<std::size_t>(capacity))
        return models::Failure{"настройки сервиса обновлений не помещаются в канал"};
    if (::write(input_pipe->write_end.get(), input.data(), input.size()) != static_cast<ssize_t>(input.size()))
        return models::Failure{"настройки не переданы процессу запроса: " + system_text(errno)};
    // Closing the write end lets the child meet end of file after the settings; its parser reads
    // up to there.
    input_pipe->write_end.reset();

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return models::Failure{"запуск процесса запроса не подготовлен"};
    // dup2 clears close-on-exec on the copies, so descriptors 0 and 1 survive the exec. The
    // actions run in the order added: both copies must come before the closing of everything from
    // 3 up, which takes the original pipe ends with it.
    posix_spawn_file_actions_adddup2(&actions, input_pipe->read_end.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output_pipe->write_end.get(), STDOUT_FILENO);
    // The listening socket, the log file and the other pipes stay with this program.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    std::string path = program;
    std::string option(request_option);
    std::string name(request);
    std::array<char*, 4> argv{path.data(), option.data(), name.data(), nullptr};
    pid_t child = 0;
    const int error = posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return models::Failure{"процесс запроса не запустился: " + system_text(error)};
    input_pipe->read_end.reset();
    // The parent's own copy of the write end has to go, or read would never report end of file
    // after the child exits.
    output_pipe->write_end.reset();

    Reading reading;
    std::string pending;
    // Counts all bytes ever read, not just those pending, so many short log lines reach the limit
    // of 4194304 bytes as surely as one long line.
    std::size_t received = 0;
    bool stopped = false;
    pollfd ready{.fd = output_pipe->read_end.get(), .events = POLLIN, .revents = 0};
    std::array<char, 16384> buffer{};
    for (;;) {
        if (cancel != nullptr && cancel->load()) {
            stopped = true;
            break;
        }
        // Wakes now and then to see whether the program is ending.
        const int polled = ::poll(&ready, 1, 200);
        if (polled < 0 && errno != EINTR) break;
        if (polled <= 0) continue;
        const ssize_t got = ::read(ready.fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        // Zero is end of file: the child has closed its output, normally by exiting.
        if (got <= 0) break;
        received += static_cast<std::size_t>(got);
        if (received > output_limit) {
            reading.failure = "процесс запроса ответил слишком длинно";
            stopped = true;
            break;
        }
        pending.append(buffer.data(), static_cast<std::size_t>(got));
        std::size_t start = 0;
        // One read may hold several lines or a part of one. With "A\nB\nC" pending, A and B are
        // taken, start ends at 4, and C stays for the next read to complete. Only a line closed by
        // a newline is ever taken.
        for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
            take_line(std::string_view(pending).substr(start, end - start), reading);
        pending.erase(0, start);
    }
    // The kill must come before the wait, which would otherwise last as long as the child cares to
    // run.
    if (stopped) ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (stopped && !reading.failure) return models::Failure{"запрос остановлен: программа завершается"};
    // The child's own text goes before its exit code: a request that fails with an exception
    // writes a failure line and also exits with 1, and the text says more.
    if (reading.failure) return models::Failure{*reading.failure};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return models::Failure{ending_of(status)};
    if (!reading.answer) return models::Failure{"процесс запроса завершился без ответа"};
    // Reached only with exit code 0 and no failure line; an answer from a process that then
    // crashed is not used.
    return std::move(*reading.answer);
}

}  // namespace kestrova::update
