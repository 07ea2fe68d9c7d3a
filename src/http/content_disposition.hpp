#pragma once
// Content-Disposition for a download: a plain ASCII fallback name for old clients
// and the UTF-8 name in filename* (RFC 5987), so Russian names arrive intact.
#include <string>
#include <string_view>

namespace kestrova::http {

std::string attachment_disposition(std::string_view utf8_name);

}  // namespace kestrova::http
