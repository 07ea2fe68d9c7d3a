#pragma once
// Entry names from an archive are outside input: they are turned into a relative
// path that cannot leave the folder it is unpacked into.
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::archive {

// "/" and "\" both separate names; a leading drive ("C:"), empty names, "." and ".."
// are dropped. Answers the remaining names joined by "/", or nothing when no name is
// left (the entry then names no file).
std::optional<std::string> contained_entry_path(std::string_view entry_name);

}  // namespace kestrova::archive
