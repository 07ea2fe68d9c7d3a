#pragma once
// A scratch folder of the fuzz process's own, for targets whose readers take files:
// made once, on memory-backed storage where there is some, removed when the process
// ends normally.
#include <filesystem>

namespace kestrova::fuzz {

const std::filesystem::path& scratch_folder();

// scratch_folder()/name, emptied: each input starts from nothing.
std::filesystem::path fresh_folder(const char* name);

}  // namespace kestrova::fuzz
