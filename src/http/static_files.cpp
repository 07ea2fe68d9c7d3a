#include "http/static_files.hpp"

#include "http/byte_range.hpp"
#include "http/etag.hpp"
#include "http/file_validators.hpp"
#include "http/http_date.hpp"
#include "http/mime_types.hpp"
#include "http/open_file.hpp"
#include "http/small_file_cache.hpp"
#include "http/static_path.hpp"

namespace kestrova::http {
namespace {

// If-None-Match wins over If-Modified-Since when both are sent.
bool not_modified(const Request& request, const FileValidators& file) {
    if (const auto tags = request.header("If-None-Match")) return none_match_hits(*tags, file.etag);
    if (const auto since = request.header("If-Modified-Since")) {
        const auto date = parse_http_date(*since);
        return date && file.modified <= *date;
    }
    return false;
}

// If-Range: the range stands only while the client's copy is the current one.
bool range_still_valid(const Request& request, const FileValidators& file) {
    const auto condition = request.header("If-Range");
    if (!condition) return true;
    if (condition->find('"') != std::string::npos) return strong_match(*condition, file.etag);
    const auto date = parse_http_date(*condition);
    return date && *date == file.modified;
}

// A file to answer with: its content kept in memory, or opened.
struct FileToSend {
    std::variant<FileRange, SharedBytes> body;  // the whole file
    std::uint64_t size = 0;
    std::int64_t mtime_ns = 0;
    std::string named;  // a named file's own name, which gives its type; else empty
};

std::optional<FileToSend> opened_to_send(std::optional<OpenedFile> opened) {
    if (!opened) return std::nullopt;
    const auto& version = opened->version;
    return FileToSend{std::move(opened->body), version.size, version.mtime_ns, {}};
}

// The file the application names for the path, opened beneath the folder it gives.
std::optional<FileToSend> open_named_file(const FileResolver& resolver, const std::string& relative) {
    const auto named = resolver(relative);
    if (!named || named->relative.empty()) return std::nullopt;
    for (std::string_view rest = named->relative; !rest.empty();) {
        const auto slash = rest.find('/');
        if (!safe_segment(rest.substr(0, slash))) return std::nullopt;
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    const auto opened = FolderHandle::open(named->folder);
    if (!opened) return std::nullopt;
    auto file = opened_to_send(opened->open_file(named->relative));
    if (file) file->named = named->relative;
    return file;
}

FileToSend kept_to_send(KeptFile kept) {
    return {std::move(kept.content), kept.version.size, kept.version.mtime_ns, {}};
}

// The path below the folder's prefix. A named route may also stand for one file at
// its prefix itself ("/favicon.ico"): its resolver is then asked for "".
std::optional<std::string> relative_path(const StaticFolder& folder, std::string_view target) {
    if (auto relative = path_below_prefix(folder.url_prefix, target)) return relative;
    if (!folder.resolver) return std::nullopt;
    const auto url = boost::urls::parse_origin_form(target);
    if (url && url->encoded_path() == folder.url_prefix) return std::string();
    return std::nullopt;
}

// The file a request names inside the folder.
std::optional<FileToSend> find_static_file(const StaticFolder& folder, std::string_view target) {
    const auto relative = relative_path(folder, target);
    if (!relative) return std::nullopt;
    if (folder.resolver) return open_named_file(folder.resolver, *relative);
    if (!folder.opened || !folder.small_files) {
        const auto opened = folder.opened ? folder.opened : FolderHandle::open(folder.folder);
        if (!opened) return std::nullopt;
        return opened_to_send(opened->open_file(*relative));
    }
    if (auto kept = folder.small_files->find(*folder.opened, *relative)) return kept_to_send(std::move(*kept));
    auto opened = folder.opened->open_file(*relative);
    if (!opened) return std::nullopt;
    if (auto kept = folder.small_files->keep(*relative, *opened)) return kept_to_send(std::move(*kept));
    return opened_to_send(std::move(opened));
}

}  // namespace

std::optional<Reply> static_file_reply(const StaticFolder& folder, const Request& request) {
    if (request.method != "GET" && request.method != "HEAD") {
        auto reply = text_reply(bhttp::status::method_not_allowed, "Метод не поддерживается");
        reply.head.set(bhttp::field::allow, "GET, HEAD");
        return reply;
    }
    auto file = find_static_file(folder, request.target);
    if (!file) return std::nullopt;
    const auto size = file->size;
    const auto& validators = folder.validators->find(size, file->mtime_ns);

    Reply reply;
    reply.head.set(bhttp::field::etag, validators.etag_text);
    reply.head.set(bhttp::field::last_modified, validators.last_modified);
    // Resource pages change with product updates: let the browser revalidate, unless
    // the route's path changes with its files.
    reply.head.set(bhttp::field::cache_control, folder.caching == Caching::immutable
                                                    ? "public, max-age=31536000, immutable"
                                                    : "no-cache");
    // Named files are the user's and may come from anyone: opened on their own, an
    // SVG or HTML file must not run as a page of this origin.
    if (folder.resolver) reply.head.set("Content-Security-Policy", "sandbox; default-src 'none'");
    if (not_modified(request, validators)) {
        reply.head.result(bhttp::status::not_modified);
        return reply;
    }
    reply.head.set(bhttp::field::content_type, mime_type_for(file->named.empty() ? request.path : file->named));

    RangeChoice choice;
    const auto range = request.header("Range");
    if (range && request.method == "GET" && range_still_valid(request, validators))
        choice = choose_byte_range(*range, size);
    switch (choice.kind) {
        case RangeChoice::Kind::unsatisfiable:
            reply.head.result(bhttp::status::range_not_satisfiable);
            reply.head.set(bhttp::field::content_range, "bytes */" + std::to_string(size));
            reply.body = std::string();
            return reply;
        case RangeChoice::Kind::partial:
            reply.head.result(bhttp::status::partial_content);
            reply.head.set(bhttp::field::content_range, "bytes " + std::to_string(choice.range.first) + "-" +
                                                            std::to_string(choice.range.last()) + "/" +
                                                            std::to_string(size));
            std::visit(
                [&](auto& part) {
                    part.first = choice.range.first;
                    part.length = choice.range.length;
                },
                file->body);
            break;
        case RangeChoice::Kind::whole_file:
            reply.head.result(bhttp::status::ok);
            break;
    }
    std::visit([&](auto& part) { reply.body = std::move(part); }, file->body);
    return reply;
}

}  // namespace kestrova::http
