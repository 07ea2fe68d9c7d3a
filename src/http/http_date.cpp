#include "http/http_date.hpp"

#include <iomanip>
#include <locale>
#include <sstream>

namespace kestrova::http {
namespace {
constexpr const char* imf_fixdate = "%a, %d %b %Y %H:%M:%S GMT";
}

std::string format_http_date(std::time_t when) {
    std::tm tm{};
    gmtime_r(&when, &tm);
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::put_time(&tm, imf_fixdate);
    return out.str();
}

std::optional<std::time_t> parse_http_date(std::string_view text) {
    std::tm tm{};
    std::istringstream in{std::string(text)};
    in.imbue(std::locale::classic());
    in >> std::get_time(&tm, imf_fixdate);
    if (in.fail()) return std::nullopt;
    return timegm(&tm);
}

}  // namespace kestrova::http
