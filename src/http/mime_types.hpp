#pragma once
// Content types of the files a resource page and its media use.
#include <string_view>

namespace kestrova::http {

// Text kinds carry "; charset=utf-8"; unknown extensions are application/octet-stream.
std::string_view mime_type_for(std::string_view file_name);

}  // namespace kestrova::http
