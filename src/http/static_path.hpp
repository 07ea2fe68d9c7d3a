#pragma once
// How the static route reads a request target: the path below a folder's prefix.
// Shared with whoever must know beforehand that an address names a file of a folder.
#include <boost/url/parse.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace kestrova::http {

// One decoded segment that names an entry of a folder and nothing else.
inline bool safe_segment(std::string_view segment) {
    return !segment.empty() && segment != "." && segment != ".." &&
           segment.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// The path below url_prefix ("/resources", without a trailing '/') that target
// names, from its own decoded segments; nullopt when target is no origin-form
// target, when the prefix does not match segment by segment, or when a segment is
// empty, "." or "..", or hides a separator or NUL (literally or percent-encoded).
// The prefix matches segment by segment, so "/resources%2F.." cannot pass as the
// prefix followed by more path. Inline: what checks an address beforehand needs none
// of the server.
inline std::optional<std::string> path_below_prefix(std::string_view url_prefix, std::string_view target) {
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
