#pragma once
// Internal to src/http. The validators a file reply sends (ETag, Last-Modified),
// made once per version of a file rather than on every request. They are kept by
// what they are made of, the file's size and modification time, so a file changed
// on disk finds no entry and gets new ones.
#include "http/etag.hpp"

#include <cstdint>
#include <ctime>
#include <string>
#include <unordered_map>

namespace kestrova::http {

struct FileValidators {
    ETag etag;
    std::string etag_text;      // as sent
    std::time_t modified = 0;   // whole seconds, as Last-Modified and the date conditions have it
    std::string last_modified;  // as sent
};

// One per route; used on the server's loop only.
class FileValidatorCache {
public:
    // The reference stands until the next call.
    const FileValidators& find(std::uint64_t size, std::int64_t mtime_ns);

    // Versions kept; beyond it the cache starts again, so it never grows unbounded.
    static constexpr std::size_t capacity = 1024;

private:
    struct Version {
        std::uint64_t size;
        std::int64_t mtime_ns;
        bool operator==(const Version&) const = default;
    };
    struct VersionHash {
        std::size_t operator()(const Version& v) const noexcept {
            return std::hash<std::uint64_t>()(v.size * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(v.mtime_ns));
        }
    };
    std::unordered_map<Version, FileValidators, VersionHash> entries_;
};

}  // namespace kestrova::http
