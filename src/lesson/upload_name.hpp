#pragma once
// The name an uploaded file is stored and shown under. The name comes from the page,
// so it is outside input: it may carry folders, dots and control characters.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::lesson {

// Longest file name the usual file systems take, in bytes.
inline constexpr std::size_t max_file_name_bytes = 255;

// The part after the last '/' or '\', without control characters, cut to 255 bytes
// with its extension kept; none when the name is not UTF-8 or what is left is empty,
// "." or begins with a dot.
std::optional<std::string> plain_upload_name(std::string_view sent);

// "name.ext" numbered: "name (2).ext", the name cut so the whole stays within 255
// bytes. Number 1 is the name itself.
std::string numbered_name(std::string_view name, unsigned number);

}  // namespace kestrova::lesson
