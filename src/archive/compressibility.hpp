#pragma once
// Whether deflate is worth its time on a file: its first mebibyte is deflated quickly
// and must shrink by a few per cent. Small files are always worth it (the test would
// cost more than it saves), and so is a file that cannot be read here (packing then
// reports the failure in its own words).
#include <cstdint>
#include <filesystem>

namespace kestrova::archive {

bool deflate_pays_off(const std::filesystem::path& file, std::uint64_t size);

}  // namespace kestrova::archive
