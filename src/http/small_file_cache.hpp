#pragma once
// Internal to src/http. The content of a static folder's small files, kept between
// requests: a request for a kept file costs one stat of its path instead of an open,
// a stat, a read and a close. Every request checks that the path still names the very
// version that was read (same inode, size, modification and change time), so a file
// changed or replaced on disk is read anew at once.
#include "http/open_file.hpp"
#include "http/shared_bytes.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <unordered_map>

namespace kestrova::http {

struct KeptFile {
    SharedBytes content;  // the whole file
    FileVersion version;
};

// One per static folder; used on the server's loop only.
class SmallFileCache {
public:
    // A file changed less than settle_time ago is not kept: a write within the same
    // tick of the file system's clock could leave its times as they were. The default
    // is beyond the coarsest ticks in use (FAT keeps times to two seconds).
    static constexpr std::chrono::seconds default_settle_time{3};
    explicit SmallFileCache(std::chrono::nanoseconds settle_time = default_settle_time) : settle_time_(settle_time) {}

    // The kept content, when the path under the folder still names the version read.
    std::optional<KeptFile> find(const FolderHandle& folder, const std::string& relative);
    // Reads and keeps an opened file when it is small and settled; nullopt when it is
    // not kept, or changed while being read.
    std::optional<KeptFile> keep(const std::string& relative, const OpenedFile& file);

    static constexpr std::uint64_t file_limit = 64 * 1024;
    // Bytes kept in all; beyond it the cache starts again, so it never grows unbounded.
    static constexpr std::uint64_t capacity = 4 * 1024 * 1024;

private:
    std::chrono::nanoseconds settle_time_;
    std::unordered_map<std::string, KeptFile> files_;
    std::uint64_t kept_bytes_ = 0;
};

}  // namespace kestrova::http
