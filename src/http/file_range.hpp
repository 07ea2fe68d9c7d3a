#pragma once
// Internal to src/http. A byte range of an open file: the body of a file reply.
#include <boost/beast/core/file.hpp>

#include <cstdint>

namespace kestrova::http {

struct FileRange {
    boost::beast::file file;  // owns the descriptor
    std::uint64_t first = 0;
    std::uint64_t length = 0;
};

}  // namespace kestrova::http
