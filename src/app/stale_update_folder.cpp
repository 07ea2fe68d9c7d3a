#include "app/stale_update_folder.hpp"

#include <filesystem>
#include <system_error>
#include <vector>

namespace kestrova::app {

void remove_stale_update_folder(const std::string& home_dir) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(home_dir) / "update";
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(folder, ec))) return;

    // remove_all gives up at the first entry it cannot delete; this goes on with the
    // rest. Listed parents first, so deleting in reverse empties each folder before it.
    std::vector<fs::path> entries;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) entries.push_back(it->path());
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) fs::remove(*entry, ec);
    fs::remove(folder, ec);
}

}  // namespace kestrova::app
