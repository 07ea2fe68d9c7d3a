/*
 * Picks a Content-Type from a file name's extension by a linear search through a fixed table, with
 * application/octet-stream as the fallback.
 */
#include "http/mime_types.hpp"

#include "http/header_text.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace kestrova::http {
namespace {

// The size must equal the number of rows. Spare slots would hold empty pairs, and a name ending in
// a dot, whose extension is empty, could then match one and get an empty type. Keys are written
// without the dot.
constexpr std::array<std::pair<std::string_view, std::string_view>, 40> types{{
    {"html", "text/html; charset=utf-8"},
    {"htm", "text/html; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"json", "application/json; charset=utf-8"},
    {"map", "application/json; charset=utf-8"},
    {"svg", "image/svg+xml; charset=utf-8"},
    {"txt", "text/plain; charset=utf-8"},
    {"xml", "application/xml; charset=utf-8"},
    {"csv", "text/csv; charset=utf-8"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"avif", "image/avif"},
    {"ico", "image/x-icon"},
    {"bmp", "image/bmp"},
    {"mp4", "video/mp4"},
    {"m4v", "video/mp4"},
    {"webm", "video/webm"},
    {"ogv", "video/ogg"},
    {"ogg", "audio/ogg"},
    {"oga", "audio/ogg"},
    {"opus", "audio/ogg"},
    {"mp3", "audio/mpeg"},
    {"wav", "audio/wav"},
    {"m4a", "audio/mp4"},
    {"aac", "audio/aac"},
    {"flac", "audio/flac"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"eot", "application/vnd.ms-fontobject"},
    {"pdf", "application/pdf"},
    {"wasm", "application/wasm"},
    {"zip", "application/zip"},
    {"vtt", "text/vtt; charset=utf-8"},
}};

}  // namespace

// Only the text after the last dot counts: "a.tar.gz" is looked up as "gz", which is not in the
// table, and ".css" as "css". In "v1.2/README" the last dot comes before the last slash, so it
// belongs to a folder and the name has no extension. The result views a string literal, so it
// stays valid after file_name is gone.
std::string_view mime_type_for(std::string_view file_name) {
    const auto dot = file_name.rfind('.');
    const auto slash = file_name.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return "application/octet-stream";
    const auto ext = file_name.substr(dot + 1);
    const auto it =
        std::find_if(types.begin(), types.end(), [&](const auto& t) { return same_text_ignoring_case(ext, t.first); });
    return it == types.end() ? std::string_view{"application/octet-stream"} : it->second;
}

}  // namespace kestrova::http
