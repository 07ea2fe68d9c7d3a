#include "http/static_files.hpp"

#include "http/byte_range.hpp"
#include "http/etag.hpp"
#include "http/http_date.hpp"
#include "http/mime_types.hpp"

#include <boost/url/parse.hpp>

#include <sys/stat.h>

namespace kestrova::http {
namespace fs = std::filesystem;
namespace {

bool safe_segment(std::string_view segment) {
    return !segment.empty() && segment != "." && segment != ".." &&
           segment.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool inside(const fs::path& candidate, const fs::path& root) {
    auto c = candidate.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++c)
        if (c == candidate.end() || *c != *r) return false;
    return c != candidate.end();
}

struct FileFacts {
    std::uint64_t size = 0;
    std::time_t mtime = 0;
    ETag etag;
};

std::optional<FileFacts> facts_of(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    const auto mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    return FileFacts{size, st.st_mtim.tv_sec, ETag::for_file(size, mtime_ns)};
}

// If-None-Match wins over If-Modified-Since when both are sent.
bool not_modified(const Request& request, const FileFacts& facts) {
    if (const auto tags = request.header("If-None-Match")) return none_match_hits(*tags, facts.etag);
    if (const auto since = request.header("If-Modified-Since")) {
        const auto date = parse_http_date(*since);
        return date && facts.mtime <= *date;
    }
    return false;
}

// If-Range: the range stands only while the client's copy is the current one.
bool range_still_valid(const Request& request, const FileFacts& facts) {
    const auto condition = request.header("If-Range");
    if (!condition) return true;
    if (condition->find('"') != std::string::npos) return strong_match(*condition, facts.etag);
    const auto date = parse_http_date(*condition);
    return date && *date == facts.mtime;
}

}  // namespace

std::optional<fs::path> find_static_file(const StaticFolder& folder, std::string_view target) {
    const auto url = boost::urls::parse_origin_form(target);
    if (!url) return std::nullopt;
    // The prefix must match segment by segment, so "/resources%2F.." cannot pass as
    // the prefix followed by more path.
    const auto prefix = boost::urls::parse_origin_form(folder.url_prefix);
    if (!prefix) return std::nullopt;
    const auto wanted = url->segments();
    const auto prefix_segments = prefix->segments();
    auto it = wanted.begin();
    for (const auto& p : prefix_segments) {
        if (it == wanted.end() || *it != p) return std::nullopt;
        ++it;
    }
    fs::path relative;
    for (; it != wanted.end(); ++it) {
        const std::string segment = *it;
        if (!safe_segment(segment)) return std::nullopt;
        relative /= segment;
    }
    if (relative.empty()) return std::nullopt;

    std::error_code ec;
    const auto root = fs::canonical(folder.folder, ec);
    if (ec) return std::nullopt;
    const auto file = fs::canonical(root / relative, ec);
    if (ec || !inside(file, root)) return std::nullopt;
    return file;
}

std::optional<Reply> static_file_reply(const StaticFolder& folder, const Request& request) {
    if (request.method != "GET" && request.method != "HEAD") {
        auto reply = text_reply(bhttp::status::method_not_allowed, "Метод не поддерживается");
        reply.head.set(bhttp::field::allow, "GET, HEAD");
        return reply;
    }
    const auto path = find_static_file(folder, request.target);
    if (!path) return std::nullopt;
    file_range_body::value_type body;
    beast::error_code ec;
    body.file.open(path->c_str(), beast::file_mode::scan, ec);
    if (ec) return std::nullopt;
    const auto facts = facts_of(body.file.native_handle());
    if (!facts) return std::nullopt;  // a directory

    Reply reply;
    reply.head.set(bhttp::field::etag, facts->etag.text());
    reply.head.set(bhttp::field::last_modified, format_http_date(facts->mtime));
    // Resource pages change with product updates: let the browser revalidate.
    reply.head.set(bhttp::field::cache_control, "no-cache");
    if (not_modified(request, *facts)) {
        reply.head.result(bhttp::status::not_modified);
        return reply;
    }
    reply.head.set(bhttp::field::content_type, mime_type_for(*path));

    RangeChoice choice;
    const auto range = request.header("Range");
    if (range && request.method == "GET" && range_still_valid(request, *facts))
        choice = choose_byte_range(*range, facts->size);
    switch (choice.kind) {
        case RangeChoice::Kind::unsatisfiable:
            reply.head.result(bhttp::status::range_not_satisfiable);
            reply.head.set(bhttp::field::content_range, "bytes */" + std::to_string(facts->size));
            reply.body = std::string();
            return reply;
        case RangeChoice::Kind::partial:
            reply.head.result(bhttp::status::partial_content);
            reply.head.set(bhttp::field::content_range, "bytes " + std::to_string(choice.range.first) + "-" +
                                                             std::to_string(choice.range.last()) + "/" +
                                                             std::to_string(facts->size));
            body.first = choice.range.first;
            body.length = choice.range.length;
            break;
        case RangeChoice::Kind::whole_file:
            reply.head.result(bhttp::status::ok);
            body.length = facts->size;
            break;
    }
    reply.body = std::move(body);
    return reply;
}

}  // namespace kestrova::http
