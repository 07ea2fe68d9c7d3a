/*
 * Keeps the content of small files in memory, keyed by relative path, and hands it out only while
 * the file's version on disk is the one that was read. kept_bytes_ must equal the sum of the kept
 * sizes, so each removal subtracts the size stored with the entry.
 */
#include "http/small_file_cache.hpp"

#include <unistd.h>

#include <cerrno>

namespace kestrova::http {
namespace {

// The whole file, or nullopt when it cannot be read or is not of its size any more.
std::optional<std::string> read_whole(const OpenedFile& file) {
    std::string content(static_cast<std::size_t>(file.version.size), '\0');
    std::size_t done = 0;
    while (done < content.size()) {
        // pread takes its own offset and leaves the descriptor's position alone, so other users of
        // the handle are not disturbed.
        const auto got = ::pread(file.body.file.native_handle(), content.data() + done, content.size() - done,
                                 static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        // Zero bytes before the end means the file has shrunk since its size was taken.
        if (got <= 0) return std::nullopt;
        done += static_cast<std::size_t>(got);
    }
    return content;
}

}  // namespace

std::optional<KeptFile> SmallFileCache::find(const FolderHandle& folder, const std::string& relative) {
    const auto it = files_.find(relative);
    if (it == files_.end()) return std::nullopt;
    if (folder.version_of(relative) == it->second.version) return it->second;
    kept_bytes_ -= it->second.version.size;
    files_.erase(it);
    return std::nullopt;
}

std::optional<KeptFile> SmallFileCache::keep(const std::string& relative, const OpenedFile& file) {
    const auto size = file.version.size;
    if (size > file_limit) return std::nullopt;
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // A file changed a moment ago is not kept yet: another write so soon could leave the same
    // timestamp and pass for the same version.
    if (now - file.version.ctime_ns < settle_time_.count()) return std::nullopt;
    auto content = read_whole(file);
    // The version is checked again after reading, so content mixed from before and after a write
    // is not kept.
    if (!content || current_version(file) != file.version) return std::nullopt;
    if (const auto old = files_.find(relative); old != files_.end()) {
        kept_bytes_ -= old->second.version.size;
        files_.erase(old);
    }
    // The replaced entry is already subtracted, so its size is not counted twice. When the new
    // file does not fit, everything is dropped.
    if (kept_bytes_ + size > capacity) {
        files_.clear();
        kept_bytes_ = 0;
    }
    KeptFile kept{{std::make_shared<const std::string>(std::move(*content)), 0, size}, file.version};
    kept_bytes_ += size;
    // The returned copy shares the bytes, so a reply can go on sending them after the entry is
    // erased.
    return files_.emplace(relative, std::move(kept)).first->second;
}

}  // namespace kestrova::http
