/*
 * Opens regular files for sending and records which version of each was opened. Both ways in, by
 * plain path or beneath a FolderHandle, end in adopt, which takes over the descriptor and checks
 * it. FolderHandle keeps a folder's descriptor and its canonical path: the first serves kernel
 * lookups, the second the check by path when openat2 cannot decide.
 */
#include "http/open_file.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace kestrova::http {
namespace fs = std::filesystem;
namespace {

// O_NONBLOCK lets the open of a FIFO return at once instead of waiting for a writer; adopt then
// drops it as not regular.
constexpr int read_flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

FileVersion version_from(const struct stat& facts) {
    return {static_cast<std::uint64_t>(facts.st_dev), static_cast<std::uint64_t>(facts.st_ino),
            static_cast<std::uint64_t>(facts.st_size), nanoseconds(facts.st_mtim), nanoseconds(facts.st_ctim)};
}

// Ownership is passed on before the checks, so each early return closes the descriptor. The facts
// come from the descriptor, not the path, and so describe the very file that was opened.
std::optional<OpenedFile> adopt(int fd) {
    if (fd < 0) return std::nullopt;
    OpenedFile opened;
    opened.body.file.native_handle(fd);  // owns and closes it from here on
    struct stat facts {};
    if (::fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode)) return std::nullopt;
    opened.version = version_from(facts);
    opened.body.length = opened.version.size;
    return opened;
}

// Compares whole path components: for the root /srv/site, /srv/site/a is inside, while
// /srv/site2/a is not, though its text starts the same. The root itself does not count as inside.
bool inside(const fs::path& candidate, const fs::path& root) {
    auto c = candidate.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++c)
        if (c == candidate.end() || *c != *r) return false;
    return c != candidate.end();
}

}  // namespace

std::optional<OpenedFile> open_regular_file(const fs::path& path) { return adopt(::open(path.c_str(), read_flags)); }

std::optional<FileVersion> current_version(const OpenedFile& file) {
    struct stat facts {};
    if (::fstat(file.body.file.native_handle(), &facts) != 0) return std::nullopt;
    return version_from(facts);
}

std::shared_ptr<const FolderHandle> FolderHandle::open(const fs::path& folder) {
    std::error_code ec;
    // inside compares against this path, so it must be free of symlinks like the paths it is
    // given.
    auto canonical = fs::canonical(folder, ec);
    if (ec) return nullptr;
    const int fd = ::open(canonical.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::shared_ptr<const FolderHandle>(new FolderHandle(fd, std::move(canonical)));
}

FolderHandle::~FolderHandle() { ::close(fd_); }

std::optional<OpenedFile> FolderHandle::open_file(const std::string& relative) const {
    // Zeroed first, because openat2 rejects a stray mode or unknown bits.
    open_how how{};
    how.flags = read_flags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const auto fd = ::syscall(SYS_openat2, fd_, relative.c_str(), &how, sizeof how);
    if (fd >= 0) return adopt(static_cast<int>(fd));
    // EXDEV: a symlink the kernel would not follow beneath the folder; ENOSYS: an
    // older kernel. Either way, resolve the path and check where it leads.
    if (errno != EXDEV && errno != ENOSYS) return std::nullopt;
    std::error_code ec;
    const auto real = fs::canonical(path_ / relative, ec);
    if (ec || !inside(real, path_)) return std::nullopt;
    return open_regular_file(real);
}

std::optional<FileVersion> FolderHandle::version_of(const std::string& relative) const {
    struct stat facts {};
    if (::fstatat(fd_, relative.c_str(), &facts, AT_NO_AUTOMOUNT) != 0 || !S_ISREG(facts.st_mode)) return std::nullopt;
    return version_from(facts);
}

}  // namespace kestrova::http
