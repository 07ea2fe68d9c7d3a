/*
 * Keeps the program's files closed to other accounts in two ways: a process-wide mask for what is
 * yet to be created, and a walk that strips rights from what already exists.
 */
#include "app/private_files.hpp"

#include <spdlog/spdlog.h>

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace kestrova::app {
namespace {

namespace fs = std::filesystem;

// Rights are only taken away, never added: a file at 0644 becomes 0600, while one at 0400 stays
// 0400 and is left untouched.
void tighten(const fs::path& path, const fs::file_status& status) {
    const fs::perms wanted = fs::is_directory(status) ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write;
    const fs::perms tightened = status.permissions() & wanted;
    if (tightened == status.permissions()) return;
    std::error_code error;
    fs::permissions(path, tightened, fs::perm_options::replace | fs::perm_options::nofollow, error);
    if (error) spdlog::warn("Не удалось закрыть доступ других пользователей к {}: {}", path.string(), error.message());
}

}  // namespace

mode_t keep_new_files_private() { return ::umask(077); }

void make_private(const std::string& folder) {
    std::error_code error;
    const fs::file_status top = fs::symlink_status(folder, error);
    if (error || !fs::is_directory(top)) return;
    tighten(folder, top);
    // A change that fails is logged in tighten and the walk continues; an error in advancing or in
    // reading an entry's status ends it with the warning below.
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        const fs::file_status status = it->symlink_status(error);
        if (error) break;
        if (fs::is_directory(status) || fs::is_regular_file(status)) tighten(it->path(), status);
    }
    if (error) spdlog::warn("Права в папке {} проверены не все: {}", folder, error.message());
}

}  // namespace kestrova::app
