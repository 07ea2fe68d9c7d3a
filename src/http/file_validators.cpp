/*
 * Looks a file version up and, on a miss, derives its tag and date texts and stores them for later
 * calls.
 */
#include "http/file_validators.hpp"

#include "http/http_date.hpp"

namespace kestrova::http {

const FileValidators& FileValidatorCache::find(std::uint64_t size, std::int64_t mtime_ns) {
    const Version version{size, mtime_ns};
    if (const auto it = entries_.find(version); it != entries_.end()) return it->second;
    // Reached only on a miss; clearing destroys the stored values, and with them the references
    // handed out earlier.
    if (entries_.size() >= capacity) entries_.clear();
    FileValidators made;
    made.etag = ETag::for_file(size, mtime_ns);
    made.etag_text = made.etag.text();
    // The division drops the fraction: 2,500,000,000 ns becomes 2 s.
    made.modified = static_cast<std::time_t>(mtime_ns / 1'000'000'000);
    made.last_modified = format_http_date(made.modified);
    return entries_.emplace(version, std::move(made)).first->second;
}

}  // namespace kestrova::http
