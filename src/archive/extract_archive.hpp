#pragma once
// Unpacks a ZIP archive from outside into a folder. Every entry lands inside the
// folder (see contained_entry_path); links, devices and other entries that are not
// plain files refuse the archive. The entries are first unpacked into a scratch
// folder beside the target and moved into place only when every one came out whole,
// so a damaged or refused archive leaves the target exactly as it was. Files of the
// same name are replaced; other files of the target stay.
#include "archive/archive_failure.hpp"
#include "archive/archive_progress.hpp"

#include <cstdint>
#include <filesystem>

namespace kestrova::archive {

struct ExtractLimits {
    std::uint64_t max_entries = 65536;
    // Unpacked bytes of all entries together; the free room on the target's disk bounds it too.
    std::uint64_t max_total_bytes = std::uint64_t{16} << 30;
};

ArchiveResult extract_archive(const std::filesystem::path& archive_path, const std::filesystem::path& target,
                              const ExtractLimits& limits = {}, const ProgressCallback& progress = {});

}  // namespace kestrova::archive
