#pragma once
#include "models/expected.hpp"

#include <filesystem>

namespace kestrova::update {

// Gives the installer its execute permission and starts it straight from its path
// (no shell), as a process of its own that is not waited for. It gets none of the
// program's open files but the standard three.
models::Status start_installer(const std::filesystem::path& installer);

}  // namespace kestrova::update
