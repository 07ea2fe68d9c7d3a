#pragma once
// Runs a check in a child process that cannot write into a folder: as an ordinary
// user the folder is made read-only; as root the child also drops to "nobody",
// since root writes anywhere.
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrova::test {

// The child's exit status: 0 when check() returned true.
inline int in_read_only_folder(const std::filesystem::path& folder, const std::function<bool()>& check) {
    namespace fs = std::filesystem;
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    fs::permissions(folder, fs::perms::owner_all);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}

}  // namespace kestrova::test
