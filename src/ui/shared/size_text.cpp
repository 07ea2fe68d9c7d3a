/*
 * Rounds a byte count to tenths of a megabyte using integers alone.
 */
#include "ui/shared/size_text.hpp"

namespace kestrova::ui {

std::string megabytes(std::uint64_t bytes) {
    // Adding half a megabyte rounds to nearest: 1000000 bytes give 10, written "1,0".
    const std::uint64_t tenths = (bytes * 10 + 512 * 1024) / (1024 * 1024);
    return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10);
}

}  // namespace kestrova::ui
