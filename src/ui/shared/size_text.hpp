#pragma once
// Sizes as the program's dialogs write them.
#include <cstdint>
#include <string>

namespace kestrova::ui {

// "3,5": megabytes (of 1024 × 1024 bytes) to a tenth, with the Russian decimal comma.
std::string megabytes(std::uint64_t bytes);

}  // namespace kestrova::ui
