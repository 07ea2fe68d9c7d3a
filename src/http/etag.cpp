/*
 * Makes, parses and compares entity tags. Both comparisons run header text through parse_tag(),
 * which leaves valid false for anything but one quoted tag with an optional W/ prefix. They differ
 * in that none_match_hits() disregards weakness and strong_match() refuses it on either side.
 */
#include "http/etag.hpp"

#include "http/header_text.hpp"

#include <charconv>

namespace kestrova::http {
namespace {

struct ParsedTag {
    std::string_view opaque;
    bool weak = false;
    bool valid = false;
};

ParsedTag parse_tag(std::string_view s) {
    ParsedTag tag;
    s = trim_blanks(s);
    if (s.starts_with("W/")) {
        tag.weak = true;
        s.remove_prefix(2);
    }
    // The size check keeps a lone quote from counting as both the opening and the closing one.
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') return tag;
    tag.opaque = s.substr(1, s.size() - 2);
    tag.valid = tag.opaque.find('"') == std::string_view::npos;
    return tag;
}

}  // namespace

std::string ETag::text() const { return (weak ? "W/\"" : "\"") + opaque + "\""; }

// Size 4096 and time 255 give "1000-ff". A 64-bit value has at most 16 hex digits, so at most 33
// characters go into the 48-byte buffer.
ETag ETag::for_file(std::uint64_t size, std::int64_t mtime_ns) {
    char buffer[48];
    auto end = std::to_chars(buffer, buffer + 20, size, 16).ptr;
    *end++ = '-';
    end = std::to_chars(end, buffer + sizeof buffer, static_cast<std::uint64_t>(mtime_ns), 16).ptr;
    return {std::string(buffer, end), false};
}

bool none_match_hits(std::string_view header, const ETag& current) {
    if (trim_blanks(header) == "*") return true;
    while (!header.empty()) {
        const auto comma = header.find(',');
        // Without a comma, npos makes substr() take the rest of the header.
        const auto tag = parse_tag(header.substr(0, comma));
        if (tag.valid && tag.opaque == current.opaque) return true;
        if (comma == std::string_view::npos) break;
        header.remove_prefix(comma + 1);
    }
    return false;
}

bool strong_match(std::string_view tag_text, const ETag& current) {
    const auto tag = parse_tag(tag_text);
    return tag.valid && !tag.weak && !current.weak && tag.opaque == current.opaque;
}

}  // namespace kestrova::http
