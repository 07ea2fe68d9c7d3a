/*
 * Splits a multipart/form-data body into its parts and reduces a sent file name to its last path
 * component. parse_multipart gets the boundary from the Content-Type through multipart_boundary,
 * then moves one offset from delimiter to delimiter and returns the parts in body order, or a
 * failure that drops those already read. header_parameter serves both the boundary and the part
 * headers. safe_file_name is a separate step that parse_multipart does not apply, so a parsed
 * filename may still hold a path.
 */
#include "ui/toolkit/multipart.hpp"

#include <algorithm>
#include <cctype>

namespace kestrova::ui::toolkit {
namespace {

// Returns a view into the same characters, so the result lives only as long as the text passed in.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Compares ASCII letters without case, for header and parameter names. The four-iterator
// std::equal also rejects different lengths, and the unsigned char casts are needed because
// std::tolower is undefined for negative values other than EOF.
bool same_name(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The parameters after the first ';' of a header value: name=token or
// name="quoted". Browsers never escape inside the quotes (they percent-encode '"').
std::optional<std::string> header_parameter(std::string_view value, std::string_view wanted) {
    std::size_t at = value.find(';');
    while (at != std::string_view::npos && at < value.size()) {
        ++at;
        const auto equals = value.find('=', at);
        if (equals == std::string_view::npos) return std::nullopt;
        const auto name = trim(value.substr(at, equals - at));
        std::size_t start = equals + 1;
        while (start < value.size() && (value[start] == ' ' || value[start] == '\t')) ++start;
        std::string parameter;
        if (start < value.size() && value[start] == '"') {
            const auto close = value.find('"', start + 1);
            if (close == std::string_view::npos) return std::nullopt;
            parameter = std::string(value.substr(start + 1, close - start - 1));
            // The search for the next ';' resumes at the closing quote, so one inside the quotes
            // does not split the value: filename="a;b.txt" gives a;b.txt.
            at = value.find(';', close);
        } else {
            const auto end = value.find(';', start);
            parameter = std::string(
                trim(value.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)));
            at = end;
        }
        // The first parameter of that name wins; later duplicates are not looked at.
        if (same_name(name, wanted)) return parameter;
    }
    return std::nullopt;
}

// The three escapes browsers apply to a file name in form data.
std::string decode_form_name(std::string_view sent) {
    std::string out;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        // Any other percent sequence stays as sent, and output is not decoded again: a%22b becomes
        // a"b, while %41 and %2522 are unchanged. The bound lets an escape end exactly at the last
        // character.
        if (sent[i] == '%' && i + 2 < sent.size()) {
            const auto code = sent.substr(i + 1, 2);
            if (code == "22") {
                out += '"';
                i += 2;
                continue;
            }
            if (code == "0A" || code == "0a") {
                out += '\n';
                i += 2;
                continue;
            }
            if (code == "0D" || code == "0d") {
                out += '\r';
                i += 2;
                continue;
            }
        }
        out += sent[i];
    }
    return out;
}

}  // namespace

std::optional<std::string> multipart_boundary(std::string_view content_type) {
    const auto kind = trim(content_type.substr(0, content_type.find(';')));
    if (!same_name(kind, "multipart/form-data")) return std::nullopt;
    auto boundary = header_parameter(content_type, "boundary");
    // An empty boundary would make the delimiter a bare "--", which ordinary content may hold.
    if (!boundary || boundary->empty() || boundary->size() > 70) return std::nullopt;
    return boundary;
}

models::Expected<std::vector<FormPart>> parse_multipart(std::string_view content_type, std::string_view body) {
    const auto boundary = multipart_boundary(content_type);
    if (!boundary) return models::Failure{"нет границы multipart/form-data"};
    const std::string delimiter = "--" + *boundary;
    // Inside the body a delimiter counts only after a line break. That break belongs to the
    // delimiter, not to the content, so a file's own final newline survives. For boundary abc this
    // is CR LF --abc, 7 characters.
    const std::string next_delimiter = "\r\n" + delimiter;

    std::vector<FormPart> parts;
    // Text before the first delimiter is skipped.
    std::size_t at = body.find(delimiter);
    if (at == std::string_view::npos) return models::Failure{"нет ни одной части"};
    at += delimiter.size();
    while (true) {
        // Here the offset is just past a delimiter, on the first pass and on later ones alike. It
        // never exceeds the body's size, so substr cannot throw; a body cut off here yields a
        // shorter view and fails the next check.
        if (body.substr(at, 2) == "--") return parts;  // the closing delimiter
        if (body.substr(at, 2) != "\r\n") return models::Failure{"ошибка после границы части"};
        at += 2;
        const auto headers_end = body.find("\r\n\r\n", at);
        if (headers_end == std::string_view::npos) return models::Failure{"заголовки части не закончены"};

        FormPart part;
        bool form_data = false;
        std::string_view headers = body.substr(at, headers_end - at);
        while (!headers.empty()) {
            const auto eol = headers.find("\r\n");
            const auto line = headers.substr(0, eol);
            // The last header line has no line break left in this view, so a missing one empties
            // the view and ends the loop.
            headers = eol == std::string_view::npos ? std::string_view() : headers.substr(eol + 2);
            const auto colon = line.find(':');
            if (colon == std::string_view::npos) continue;
            const auto name = trim(line.substr(0, colon));
            const auto value = trim(line.substr(colon + 1));
            if (same_name(name, "Content-Disposition")) {
                form_data = same_name(trim(value.substr(0, value.find(';'))), "form-data");
                // A part without a name is accepted with an empty one, while filename is set only
                // when the parameter is present.
                part.name = header_parameter(value, "name").value_or(std::string());
                if (auto filename = header_parameter(value, "filename")) part.filename = decode_form_name(*filename);
            } else if (same_name(name, "Content-Type")) {
                part.content_type = std::string(value);
            }
        }
        if (!form_data) return models::Failure{"часть без Content-Disposition: form-data"};

        // Skips the blank line's four characters. With empty content the next delimiter starts
        // right here, and the part gets zero bytes.
        const auto content_start = headers_end + 4;
        const auto content_end = body.find(next_delimiter, content_start);
        if (content_end == std::string_view::npos) return models::Failure{"часть не закончена"};
        part.content = body.substr(content_start, content_end - content_start);
        parts.push_back(std::move(part));
        at = content_end + next_delimiter.size();
    }
}

// Both slash kinds separate directories, whatever system sent the name: C:\docs\a.txt and
// docs/a.txt both give a.txt. A name ending in a slash leaves nothing and is refused, as are
// control characters and names over 255 bytes.
std::optional<std::string> safe_file_name(std::string_view sent) {
    const auto slash = sent.find_last_of("/\\");
    const auto name = slash == std::string_view::npos ? sent : sent.substr(slash + 1);
    if (name.empty() || name == "." || name == ".." || name.size() > 255) return std::nullopt;
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') return std::nullopt;
    return std::string(name);
}

}  // namespace kestrova::ui::toolkit
