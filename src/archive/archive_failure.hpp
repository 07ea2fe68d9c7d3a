#pragma once
// The outcome of packing or unpacking: success, or what went wrong and why.
#include <string>

namespace kestrova::archive {

enum class ArchiveError {
    none,
    not_an_archive,   // not a ZIP file at all, or its directory cannot be read
    damaged_entry,    // an entry's data is cut short, corrupt or larger than it says
    forbidden_entry,  // a link, device or other entry that is not a plain file
    too_large,        // more entries or more unpacked bytes than allowed
    file_system,      // a file or folder could not be read, written or moved
};

class ArchiveResult {
public:
    ArchiveResult() = default;
    ArchiveResult(ArchiveError error, std::string reason) : error_(error), reason_(std::move(reason)) {}

    [[nodiscard]] bool ok() const { return error_ == ArchiveError::none; }
    explicit operator bool() const { return ok(); }
    [[nodiscard]] ArchiveError error() const { return error_; }
    [[nodiscard]] const std::string& reason() const { return reason_; }

private:
    ArchiveError error_ = ArchiveError::none;
    std::string reason_;
};

// A failure from a system call, with errno's text after the given words.
ArchiveResult system_failure(const std::string& what);

}  // namespace kestrova::archive
