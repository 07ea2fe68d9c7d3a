#pragma once
// HTTP dates (IMF-fixdate, "Sun, 06 Nov 1994 08:49:37 GMT"), independent of the
// process locale: GTK sets a Russian one, the protocol wants English names.
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::http {

std::string format_http_date(std::time_t when);
std::optional<std::time_t> parse_http_date(std::string_view text);

}  // namespace kestrova::http
