/*
 * Finds the program's folder through Linux's /proc/self/exe link and returns paths with forward
 * slashes.
 */
#include "app/app_path.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace kestrova::app {

std::string forward_slashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string getAppPath() {
    namespace fs = std::filesystem;
    // With ec a failed lookup does not throw but leads to the working folder.
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && exe.has_parent_path()) return forward_slashes(exe.parent_path().string());
    return forward_slashes(fs::current_path(ec).string());
}

}  // namespace kestrova::app
