#pragma once
#include <cstdint>
#include <functional>
#include <optional>

namespace kestrova::update {

struct DownloadProgress {
    std::uint64_t received = 0;          // bytes of the whole file on disk
    std::optional<std::uint64_t> total;  // when the server told the size
};

// Called on the thread that downloads, a few times a second at most, and once at the end.
using ProgressReport = std::function<void(const DownloadProgress&)>;

}  // namespace kestrova::update
