#pragma once
// The version of a folder of client assets: a digest of every file's path and
// content. The assets go out under a path that carries it, so the browser may keep
// them for good, and any change to any file gives every asset a new path.
#include <filesystem>
#include <string>

namespace kestrova::toolkit {

// 16 hex digits; the same for folders with the same files and contents. A missing
// or unreadable folder has the version of an empty one.
std::string asset_version(const std::filesystem::path& folder);

}  // namespace kestrova::toolkit
