#pragma once
// Unpacks a ZIP archive from outside into a folder. Every entry lands inside the
// folder (see contained_entry_path); links, devices and other entries that are not
// plain files refuse the archive. The chosen entries are first unpacked into a
// scratch folder beside the target and moved into place only when every one came out
// whole, so a damaged or refused archive leaves the target exactly as it was. Files
// of the same name are replaced; other files of the target stay.
#include "archive/archive_contents.hpp"
#include "archive/archive_failure.hpp"
#include "archive/archive_progress.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_set>

namespace kestrova::archive {

struct ExtractLimits {
    std::uint64_t max_entries = 65536;
    // Unpacked bytes of the chosen entries together. The free room on the target's
    // disk bounds them too, and so does the archive's own size: deflate makes a
    // thousand bytes of one, real files far fewer.
    std::uint64_t max_total_bytes = std::uint64_t{16} << 30;
    std::uint64_t max_bytes_per_archive_byte = 100;
    std::uint64_t min_total_bytes_allowed = std::uint64_t{16} << 20;  // small archives of text are not held back

    // What the archive may unpack to, by its own size and the bounds above.
    [[nodiscard]] std::uint64_t allowed_total(std::uint64_t archive_bytes) const;
};

// Looks at the archive before anything is written and puts the paths of the entries
// to unpack into chosen; a failure refuses the whole archive. By default every entry.
using EntryChoice = std::function<ArchiveResult(const ArchiveContents&, const ExtractLimits&,
                                                std::unordered_set<std::string>& chosen)>;

// Removes the scratch folders that unpackings into target left when the program was
// killed; those of an unpacking still running (in another start) stay.
void remove_unpacking_leftovers(const std::filesystem::path& target);

ArchiveResult extract_archive(const std::filesystem::path& archive_path, const std::filesystem::path& target,
                              const ExtractLimits& limits = {}, const ProgressCallback& progress = {},
                              const EntryChoice& choose = {});

}  // namespace kestrova::archive
