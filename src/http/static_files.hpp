#pragma once
// Internal to src/http. Files of a static folder: safe look-up under the folder,
// validators, conditional requests and single byte ranges.
#include "http/open_file.hpp"
#include "http/reply.hpp"
#include "http/router.hpp"

#include <filesystem>
#include <optional>

namespace kestrova::http {

// The file a request names inside the folder, opened, or nothing: a path that
// leaves the folder (dot segments, encoded or literal separators, NUL, symlinks
// out), a directory or a missing file.
std::optional<OpenedFile> open_static_file(const StaticFolder& folder, std::string_view target);

// nullopt: no such file, for the not-found hook.
std::optional<Reply> static_file_reply(const StaticFolder& folder, const Request& request);

}  // namespace kestrova::http
