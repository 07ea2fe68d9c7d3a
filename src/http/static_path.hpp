#pragma once
// How the static route reads a request target: the path below a folder's prefix.
// Shared with whoever must know beforehand that an address names a file of a folder.
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::http {

// The path below url_prefix ("/resources", without a trailing '/') that target
// names, from its own decoded segments; nullopt when target is no origin-form
// target, when the prefix does not match segment by segment, or when a segment is
// empty, "." or "..", or hides a separator or NUL (literally or percent-encoded).
std::optional<std::string> path_below_prefix(std::string_view url_prefix, std::string_view target);

// One decoded segment that names an entry of a folder and nothing else.
bool safe_segment(std::string_view segment);

}  // namespace kestrova::http
