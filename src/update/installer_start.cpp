/*
 * Starts a downloaded installer as a separate process and later collects its end. start_installer
 * prepares the file's mode, a fresh temporary folder and the environment, then spawns and returns
 * the process id at once. That id is meant for reap_installer, which waits on a process descriptor
 * in short turns so that a cancel flag can end the wait. Until the child is reaped, it stays a
 * zombie after its exit.
 */
#include "update/installer_start.hpp"

#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <spdlog/spdlog.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

extern char** environ;

namespace kestrova::update {

models::Expected<pid_t> start_installer(const std::filesystem::path& installer,
                                        const std::vector<std::string>& arguments) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::permissions(installer, fs::perms::owner_exec, fs::perm_options::add, ec);
    if (ec) return models::Failure{"установщику не дать права на запуск: " + ec.message()};

    const fs::path scratch = installer.parent_path() / "tmp";
    fs::remove_all(scratch, ec);
    // create_directory answers false without an error when the folder already exists, so leftovers
    // that remove_all could not clear also stop the start here.
    if (!fs::create_directory(scratch, ec) || ec)
        return models::Failure{"нет папки для временных файлов установщика: " + ec.message()};
    fs::permissions(scratch, fs::perms::owner_all, fs::perm_options::replace, ec);
    std::vector<std::string> environment;
    // An inherited TMPDIR is left out, or the installer would get two entries and might read the
    // old one.
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (!std::string_view(*entry).starts_with("TMPDIR=")) environment.emplace_back(*entry);
    environment.push_back("TMPDIR=" + scratch.string());
    std::vector<char*> envp;
    // The pointers are taken only once environment is complete: a later push_back could move the
    // strings and leave them dangling.
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return models::Failure{"запуск установщика не подготовлен"};
    // The listening socket and the log file stay with this program.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::string path = installer.string();
    // posix_spawn wants mutable char pointers, hence the copies; they must live until the call
    // returns. By custom the first entry is the program's own path.
    std::vector<std::string> texts = arguments;
    std::vector<char*> argv{path.data()};
    for (auto& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    // posix_spawn returns the error number itself and need not set errno.
    const int error = posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return models::Failure{"установщик не запустился: " + std::string(std::strerror(error))};
    return child;
}

void reap_installer(pid_t child, const std::atomic<bool>* cancel) {
    // Through syscall: glibc 2.36's <sys/pidfd.h> lacks the C linkage C++ needs.
    const int handle = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    if (handle < 0) {
        spdlog::warn("За установщиком (процесс {}) не проследить: {}", child, std::strerror(errno));
        return;
    }
    // The descriptor becomes readable when the process ends; the wait wakes now and
    // then to see whether the program is ending.
    pollfd ready{.fd = handle, .events = POLLIN, .revents = 0};
    // With a null cancel the loop runs until the process ends or a call fails.
    while (cancel == nullptr || !cancel->load()) {
        const int polled = ::poll(&ready, 1, 200);
        if (polled < 0 && errno != EINTR) break;
        // A timeout (0) or an interrupting signal (-1 with EINTR) leads back to the cancel check,
        // so a cancel is noticed within about 200 ms.
        if (polled <= 0) continue;
        siginfo_t info{};
        // This collects the zombie. si_status holds the exit code after CLD_EXITED and otherwise
        // the signal's number, so si_code has to be looked at first.
        if (::waitid(P_PIDFD, static_cast<id_t>(handle), &info, WEXITED) != 0) break;
        if (info.si_code == CLD_EXITED && info.si_status == 0) {
            spdlog::info("Установщик обновления завершил работу");
        } else if (info.si_code == CLD_EXITED) {
            spdlog::warn("Установщик обновления завершился с кодом {}", info.si_status);
        } else {
            spdlog::warn("Установщик обновления прерван сигналом {}", info.si_status);
        }
        break;
    }
    ::close(handle);
}

}  // namespace kestrova::update
