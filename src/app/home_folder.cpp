/*
 * Finds the user's home directory and derives the program's own root from it, falling back from
 * the environment to the password database.
 */
#include "app/home_folder.hpp"

#include "app/app_path.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace kestrova::app {

namespace {

std::string home_from_password_database() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no limit, hence the fixed fallback size.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr)
        return {};
    // pw_dir points into the local buffer, so it is copied into the returned string here.
    return found->pw_dir;
}

}  // namespace

std::string user_home_directory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    return home_from_password_database();
}

std::string kestrova_home(const std::string& user_home) {
    std::string home = forward_slashes(user_home);
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    // Both "/" and an empty home give "/kestrova", not "//kestrova"; "/home/u/" gives
    // "/home/u/kestrova".
    if (home == "/") home.clear();
    return home + "/kestrova";
}

}  // namespace kestrova::app
