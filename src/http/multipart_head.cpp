/*
 * Reads the header lines of one form part into a FormPartHead. parse_part_head splits the block
 * into lines and each line at its first colon, then uses header_parameter to pick the field and
 * file names out of Content-Disposition. The functions keep no state, and trim returns a view into
 * the caller's text.
 */
#include "http/multipart_head.hpp"

#include <algorithm>
#include <cctype>

namespace kestrova::http {
namespace {

// The three escapes browsers apply to a file name in form data.
std::string decode_form_name(std::string_view sent) {
    // One pass over the input: "a%22b" becomes a"b, while other sequences such as "%41" or "%25"
    // stay as they were sent.
    std::string out;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        if (sent[i] == '%' && i + 2 < sent.size()) {
            const auto code = sent.substr(i + 1, 2);
            if (code == "22") { out += '"'; i += 2; continue; }
            if (code == "0A" || code == "0a") { out += '\n'; i += 2; continue; }
            if (code == "0D" || code == "0d") { out += '\r'; i += 2; continue; }
        }
        out += sent[i];
    }
    return out;
}

}  // namespace

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Names of different length are unequal. The casts matter: tolower is undefined for a negative
// char.
bool same_name(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Browsers never escape inside the quotes (they percent-encode '"').
std::optional<std::string> header_parameter(std::string_view value, std::string_view wanted) {
    // The text before the first ';' is the header's main value and is skipped.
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
            // A quoted value may hold ';', so the search for the next parameter starts at the
            // closing quote. Without that quote the lookup gives nothing.
            const auto close = value.find('"', start + 1);
            if (close == std::string_view::npos) return std::nullopt;
            parameter = std::string(value.substr(start + 1, close - start - 1));
            at = value.find(';', close);
        } else {
            const auto end = value.find(';', start);
            parameter = std::string(trim(value.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)));
            at = end;
        }
        // The first match wins; in "form-data; name=a; name=b" the answer for "name" is "a".
        if (same_name(name, wanted)) return parameter;
    }
    return std::nullopt;
}

FormPartHead parse_part_head(std::string_view headers, bool& form_data) {
    FormPartHead part;
    form_data = false;
    while (!headers.empty()) {
        const auto eol = headers.find("\r\n");
        const auto line = headers.substr(0, eol);
        // The last line need not end in a line break; the empty view then ends the loop.
        headers = eol == std::string_view::npos ? std::string_view() : headers.substr(eol + 2);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const auto name = trim(line.substr(0, colon));
        const auto value = trim(line.substr(colon + 1));
        if (same_name(name, "Content-Disposition")) {
            form_data = same_name(trim(value.substr(0, value.find(';'))), "form-data");
            // A missing field name becomes an empty string, but a missing filename leaves the
            // optional unset, which differs from filename="".
            part.name = header_parameter(value, "name").value_or(std::string());
            if (auto filename = header_parameter(value, "filename")) part.filename = decode_form_name(*filename);
        } else if (same_name(name, "Content-Type")) {
            part.content_type = std::string(value);
        }
    }
    return part;
}

}  // namespace kestrova::http
