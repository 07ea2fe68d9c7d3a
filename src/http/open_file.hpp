#pragma once
// Internal to src/http. Opening a file to send: regular files only, never
// blocking the loop on a FIFO or device that a path might name, and for static
// folders never anything outside the folder.
#include "http/file_range.hpp"

#include <filesystem>
#include <memory>
#include <optional>

namespace kestrova::http {

struct OpenedFile {
    FileRange body;  // the whole file; narrow first/length for a range
    std::uint64_t size = 0;
    std::int64_t mtime_ns = 0;
};

std::optional<OpenedFile> open_regular_file(const std::filesystem::path& path);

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

private:
    FolderHandle(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
    int fd_;
    std::filesystem::path path_;
};

}  // namespace kestrova::http
