#pragma once
// A data file that exists but does not load is never written over: it is moved aside
// first, so the user's work in it can still be recovered by hand.
#include "models/expected.hpp"

#include <string>

namespace kestrova::models {

// Renames path to "{path}.damaged-YYYYMMDD-HHMMSS" (local time) in the same folder;
// a name already taken gets "-2", "-3", ... after it, never replacing an earlier copy.
// The new path, or why the file could not be moved.
Expected<std::string> set_aside_damaged_file(const std::string& path);

}  // namespace kestrova::models
