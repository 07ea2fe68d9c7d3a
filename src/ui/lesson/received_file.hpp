#pragma once
// An upload box hands over a file's bytes; the lesson takes received files by path.
// The bytes go to a file of their own in the lesson folder first, so that moving it
// into place is a rename on the same file system.
#include "models/expected.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace kestrova::ui {

// A new file in folder, named so no upload can take its name, holding the bytes,
// flushed to disk. On failure nothing is left behind.
models::Expected<std::filesystem::path> write_received_file(const std::string& folder, std::string_view bytes);

}  // namespace kestrova::ui
