#pragma once
// Content types of the files a resource page and its media use.
#include <filesystem>
#include <string_view>

namespace kestrova::http {

// Text kinds carry "; charset=utf-8"; unknown extensions are application/octet-stream.
std::string_view mime_type_for(const std::filesystem::path& file);

}  // namespace kestrova::http
