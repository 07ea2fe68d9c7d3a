#pragma once
// Internal to src/http. Opening a file to send: regular files only, never
// blocking the loop on a FIFO or device that a path might name, and for static
// folders never anything outside the folder.
#include "http/file_range.hpp"

#include <filesystem>
#include <memory>
#include <optional>

namespace kestrova::http {

// What tells one version of a file on disk from another: a file replaced has another
// inode, and any write or change of its times moves the change time.
struct FileVersion {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t mtime_ns = 0;
    std::int64_t ctime_ns = 0;
    bool operator==(const FileVersion&) const = default;
};

struct OpenedFile {
    FileRange body;  // the whole file; narrow first/length for a range
    FileVersion version;
};

std::optional<OpenedFile> open_regular_file(const std::filesystem::path& path);
// The version of an opened file as it is now; nullopt when it cannot be told.
std::optional<FileVersion> current_version(const OpenedFile& file);

// A folder held open, so that files are looked up beneath it.
class FolderHandle {
public:
    // nullptr when the folder cannot be opened.
    static std::shared_ptr<const FolderHandle> open(const std::filesystem::path& folder);
    ~FolderHandle();
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    [[nodiscard]] const std::filesystem::path& canonical_path() const { return path_; }
    // relative: plain names, no "." or "..". The kernel refuses any step out of the
    // folder, through symlinks too; a symlink it cannot judge on its own (an
    // absolute target) is resolved and checked against the folder by path.
    [[nodiscard]] std::optional<OpenedFile> open_file(const std::string& relative) const;
    // The version of the regular file the path names now, without opening it; nullopt
    // when there is none. Symlinks are followed without the check open_file makes, so
    // the answer may only be compared with a version open_file has given.
    [[nodiscard]] std::optional<FileVersion> version_of(const std::string& relative) const;

private:
    FolderHandle(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
    int fd_;
    std::filesystem::path path_;
};

}  // namespace kestrova::http
