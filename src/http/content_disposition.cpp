/*
 * Writes one UTF-8 name into a header value twice, first as a quoted ASCII form with "_" in place
 * of unfit characters, then percent-encoded with nothing lost.
 */
#include "http/content_disposition.hpp"

#include <boost/url/encode.hpp>
#include <boost/url/grammar/alnum_chars.hpp>
#include <boost/url/grammar/lut_chars.hpp>

namespace kestrova::http {
namespace {

// attr-char of RFC 5987: everything else is percent-encoded.
constexpr boost::urls::grammar::lut_chars attr_chars =
    boost::urls::grammar::lut_chars(boost::urls::grammar::alnum_chars) + "!#$&+-.^_`|~";

// "Отчёт.pdf" becomes "_____.pdf": the lead byte of each Cyrillic letter writes one "_" and its
// continuation byte writes nothing.
std::string ascii_fallback(std::string_view name) {
    std::string out;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) {
            // One stand-in per UTF-8 sequence: skip continuation bytes.
            if ((u & 0xC0) != 0x80) out += '_';
        } else if (u < 0x20 || c == '"' || c == '\\' || u == 0x7F) {
            // A bare quote would end the quoted string early, and a line break would split the
            // header.
            out += '_';
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string attachment_disposition(std::string_view utf8_name) {
    return "attachment; filename=\"" + ascii_fallback(utf8_name) + "\"; filename*=UTF-8''" +
           boost::urls::encode(utf8_name, attr_chars);
}

}  // namespace kestrova::http
