/*
 * Moves a file aside under a time-stamped name, using a rename that refuses to replace and trying
 * numbered names while the wanted one is taken.
 */
#include "models/damaged_file.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>

namespace kestrova::models {
namespace {

std::string local_time_stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // The stamp takes 15 characters and a terminator, well within 32.
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

}  // namespace

Expected<std::string> set_aside_damaged_file(const std::string& path) {
    const std::string base = path + ".damaged-" + local_time_stamp();
    for (int copy = 1; copy < 1000; ++copy) {
        // The second try ends in "-2"; 999 names are tried in all.
        std::string aside = copy == 1 ? base : base + "-" + std::to_string(copy);
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
        // Any other error would not be cured by a different number.
        if (errno != EEXIST) return Failure{"не удалось переименовать " + path + ": " + std::strerror(errno)};
    }
    return Failure{"не удалось переименовать " + path + ": все имена для копии заняты"};
}

}  // namespace kestrova::models
