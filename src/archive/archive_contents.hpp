#pragma once
// An archive from outside, opened and its directory read and checked: every file
// entry's name as text and as a contained path, its size, and its data on request.
// Links, devices, encrypted and other entries that are not plain files refuse the
// archive here, before anything of it is written.
#include "archive/archive_failure.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct zip;

namespace kestrova::archive {

struct ArchiveEntry {
    std::uint64_t index = 0;
    std::string path;  // contained, relative, "/" separated
    std::uint64_t size = 0;
};

class ArchiveContents {
public:
    // Fails for a file that is not an archive, an unreadable directory, a refused
    // entry, or more than max_entries entries.
    static ArchiveResult open(const std::filesystem::path& archive_path, std::uint64_t max_entries,
                              std::unique_ptr<ArchiveContents>& opened);
    ~ArchiveContents();
    ArchiveContents(const ArchiveContents&) = delete;
    ArchiveContents& operator=(const ArchiveContents&) = delete;

    // One per contained path, in the archive's order; of a name given twice the last
    // entry counts, as it would on disk.
    [[nodiscard]] const std::vector<ArchiveEntry>& entries() const { return entries_; }
    [[nodiscard]] const ArchiveEntry* find(std::string_view path) const;
    // The size of the archive file itself.
    [[nodiscard]] std::uint64_t archive_bytes() const { return archive_bytes_; }
    // The entry's data whole, when the directory says it is at most max_bytes; data
    // beyond what the directory says is damage.
    ArchiveResult read(const ArchiveEntry& entry, std::uint64_t max_bytes, std::string& data) const;

    [[nodiscard]] zip* handle() const { return zip_; }

private:
    ArchiveContents(zip* handle, std::uint64_t archive_bytes) : zip_(handle), archive_bytes_(archive_bytes) {}

    zip* zip_;
    std::uint64_t archive_bytes_;
    std::vector<ArchiveEntry> entries_;
    std::unordered_map<std::string, std::size_t> by_path_;
};

}  // namespace kestrova::archive
