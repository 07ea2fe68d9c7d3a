/*
 * Formats and parses HTTP dates with one shared pattern, passing a fixed locale to each call so
 * that the process locale is neither used nor changed.
 */
#include "http/http_date.hpp"

#include <clocale>
#include <cstring>
#include <ctime>
#include <locale.h>

namespace kestrova::http {
namespace {

constexpr const char* imf_fixdate = "%a, %d %b %Y %H:%M:%S GMT";

// The "C" locale, whatever the process locale is.
locale_t c_locale() {
    // Created on first use and kept for the life of the process.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

}  // namespace

std::string format_http_date(std::time_t when) {
    std::tm tm{};
    gmtime_r(&when, &tm);
    char text[64];
    const auto length = strftime_l(text, sizeof text, imf_fixdate, &tm, c_locale());
    return std::string(text, length);
}

std::optional<std::time_t> parse_http_date(std::string_view text) {
    // strptime_l needs a terminated string, which a string_view does not promise.
    const std::string copy(text);
    std::tm tm{};
    const char* end = strptime_l(copy.c_str(), imf_fixdate, &tm, c_locale());
    if (!end || *end != '\0') return std::nullopt;
    // timegm reads the fields as UTC; mktime would apply the local time zone.
    return timegm(&tm);
}

}  // namespace kestrova::http
