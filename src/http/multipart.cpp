/*
 * Parses a form body held whole in memory, and turns sent file names into names fit for a folder.
 * parse_multipart takes the boundary from the content type, then runs a MultipartReader over the
 * body in one feed, whose callbacks fill the vector of parts. The parts hold views, so the body
 * must outlive them.
 */
#include "http/multipart.hpp"

#include "http/multipart_head.hpp"
#include "http/multipart_reader.hpp"
#include "models/utf8.hpp"

namespace kestrova::http {

std::optional<std::string> multipart_boundary(std::string_view content_type) {
    const auto kind = trim(content_type.substr(0, content_type.find(';')));
    if (!same_name(kind, "multipart/form-data")) return std::nullopt;
    auto boundary = header_parameter(content_type, "boundary");
    // An empty boundary, or one over 70 bytes, counts as none, and parse_multipart then fails
    // before it reads the body.
    if (!boundary || boundary->empty() || boundary->size() > 70) return std::nullopt;
    return boundary;
}

models::Expected<std::vector<FormPart>> parse_multipart(std::string_view content_type, std::string_view body) {
    const auto boundary = multipart_boundary(content_type);
    if (!boundary) return models::Failure{"нет границы multipart/form-data"};
    std::vector<FormPart> parts;
    // Read in one piece, each part's content is one view into the body.
    MultipartReader reader(*boundary, {
        [&parts](const FormPartHead& head) {
            // Content starts empty and stays so for a part without bytes, for which the reader
            // makes no content call.
            parts.push_back({head, {}});
            return true;
        },
        [&parts](std::string_view piece) {
            parts.back().content = piece;
            return true;
        },
        [] { return true; },
    });
    if (!reader.feed(body)) return models::Failure{reader.failure()};
    // A body cut short can still pass feed; only the closing delimiter makes it complete.
    if (!reader.complete()) return models::Failure{parts.empty() ? "нет ни одной части" : "часть не закончена"};
    return parts;
}

namespace {

constexpr std::size_t longest_name = 255;  // bytes, as file systems count

// A name too long for the disk loses the end of its stem; its extension stays, so it
// still opens as what it is.
std::string shortened(std::string_view name) {
    const auto dot = name.rfind('.');
    // The extension includes its dot and may take 16 bytes; a leading dot, as in ".profile",
    // starts none.
    const bool has_extension = dot != std::string_view::npos && dot > 0 && name.size() - dot <= 16;
    const std::string_view extension = has_extension ? name.substr(dot) : std::string_view();
    const std::string_view stem = has_extension ? name.substr(0, dot) : name;
    // A 300 byte name ending in ".pdf" leaves its stem 255 - 4 = 251 bytes.
    return std::string(models::utf8_prefix(stem, longest_name - extension.size())) + std::string(extension);
}

}  // namespace

std::optional<std::string> safe_file_name(std::string_view sent) {
    const auto slash = sent.find_last_of("/\\");
    const auto name = slash == std::string_view::npos ? sent : sent.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') return std::nullopt;
    if (name.size() > longest_name) return shortened(name);
    return std::string(name);
}

}  // namespace kestrova::http
