#pragma once
// Data files are replaced whole: a new file in the same folder, flushed to disk and
// renamed over the old one, so a failure leaves the old content as it was.
#include "models/expected.hpp"

#include <string>
#include <string_view>

namespace kestrova::models {

Status write_whole_file(const std::string& path, std::string_view bytes);
Expected<std::string> read_whole_file(const std::string& path);

// Removes what interrupted writes of path left behind: the files beside it named
// "{name}.tmp-XXXXXX". Files that resist removal stay; nothing is reported.
void remove_interrupted_writes(const std::string& path);

}  // namespace kestrova::models
