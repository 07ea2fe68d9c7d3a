#pragma once
// Internal to src/http. Files of a static folder: safe look-up under the folder,
// validators, conditional requests and single byte ranges.
#include "http/reply.hpp"
#include "http/router.hpp"

#include <optional>

namespace kestrova::http {

// nullopt for the not-found hook: a path that leaves the folder (dot segments,
// encoded or literal separators, NUL, symlinks out), a directory or a missing file.
std::optional<Reply> static_file_reply(const StaticFolder& folder, const Request& request);

}  // namespace kestrova::http
