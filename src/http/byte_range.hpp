#pragma once
// A single byte range of a file, as chosen from a request's Range header.
#include <cstdint>
#include <string_view>

namespace kestrova::http {

struct ByteRange {
    std::uint64_t first = 0;
    std::uint64_t length = 0;

    [[nodiscard]] std::uint64_t last() const { return first + length - 1; }
};

struct RangeChoice {
    enum class Kind { whole_file, partial, unsatisfiable };
    Kind kind = Kind::whole_file;
    ByteRange range;
};

// Malformed headers, other units and multi-range requests are answered with the
// whole file, which the protocol allows; only a well-formed single range that
// misses the file is unsatisfiable.
RangeChoice choose_byte_range(std::string_view range_header, std::uint64_t file_size);

}  // namespace kestrova::http
