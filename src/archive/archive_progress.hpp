#pragma once
// How far packing or unpacking has come: files finished and bytes read or written,
// against the totals known when the work began.
#include <cstdint>
#include <functional>

namespace kestrova::archive {

struct ArchiveProgress {
    std::uint64_t files_done = 0;
    std::uint64_t files_total = 0;
    std::uint64_t bytes_done = 0;
    std::uint64_t bytes_total = 0;
};

// Called on the thread doing the work; keep it short.
using ProgressCallback = std::function<void(const ArchiveProgress&)>;

}  // namespace kestrova::archive
