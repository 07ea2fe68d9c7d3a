#include "http/static_path.hpp"

#include <boost/url/parse.hpp>

namespace kestrova::http {

bool safe_segment(std::string_view segment) {
    return !segment.empty() && segment != "." && segment != ".." &&
           segment.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// The prefix must match segment by segment, so "/resources%2F.." cannot pass as the
// prefix followed by more path, and no segment may climb or hide a separator.
std::optional<std::string> path_below_prefix(std::string_view url_prefix, std::string_view target) {
    const auto url = boost::urls::parse_origin_form(target);
    if (!url) return std::nullopt;
    const auto wanted = url->segments();
    auto it = wanted.begin();
    std::string_view prefix = url_prefix;
    while (!prefix.empty()) {
        prefix.remove_prefix(1);  // the '/'
        const auto segment = prefix.substr(0, prefix.find('/'));
        if (it == wanted.end() || *it != segment) return std::nullopt;
        prefix.remove_prefix(segment.size());
        ++it;
    }
    std::string relative;
    for (; it != wanted.end(); ++it) {
        const std::string segment = *it;
        if (!safe_segment(segment)) return std::nullopt;
        if (!relative.empty()) relative += '/';
        relative += segment;
    }
    if (relative.empty()) return std::nullopt;
    return relative;
}

}  // namespace kestrova::http
