#pragma once
// A file's validator: derived from its size and modification time, so it changes
// whenever the file is replaced or rewritten.
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrova::http {

struct ETag {
    std::string opaque;  // without quotes
    bool weak = false;

    [[nodiscard]] std::string text() const;  // as sent: "…" or W/"…"
    static ETag for_file(std::uint64_t size, std::int64_t mtime_ns);
};

// If-None-Match: weak comparison, "*" matches any current file.
bool none_match_hits(std::string_view if_none_match, const ETag& current);
// If-Range with an entity tag: strong comparison of a single tag.
bool strong_match(std::string_view tag_text, const ETag& current);

}  // namespace kestrova::http
