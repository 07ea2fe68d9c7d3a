#pragma once
// Internal to src/http. Part of bytes that others hold too (a file's content kept
// between requests): a reply body sent from where it lies, without a copy.
#include <cstdint>
#include <memory>
#include <string>

namespace kestrova::http {

struct SharedBytes {
    std::shared_ptr<const std::string> bytes;
    std::uint64_t first = 0;
    std::uint64_t length = 0;
};

}  // namespace kestrova::http
