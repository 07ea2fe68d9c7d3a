/*
 * Makes archive entry names usable as file paths in two independent steps. entry_name_text yields
 * UTF-8: it keeps a marked name that passes is_utf8 and otherwise converts byte by byte through
 * the CP866 table. contained_entry_path then splits the text at both kinds of slash and rebuilds
 * it from the parts that cannot lead out of a folder. The text step comes first, because the path
 * step copies bytes as they are.
 */
#include "archive/entry_name.hpp"

namespace kestrova::archive {

namespace {

// The characters of CP866's upper half, 0x80 to 0xFF.
constexpr char16_t cp866_upper[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

// Writes one to three bytes, enough for every value in the table, which ends below U+10000 and
// holds no surrogates. Byte 0x80 maps to U+0410 and becomes D0 90; U+2116 becomes E2 84 96.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Well-formed UTF-8 (RFC 3629): no overlong forms, surrogates or values past U+10FFFF.
bool is_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        // low and high bound the second byte only; later bytes take the full 0x80 to 0xBF. The
        // narrowed bounds shut out overlong forms after E0 and F0, surrogates after ED and values
        // past U+10FFFF after F4. So E0 80 80 fails, because 80 is below A0.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead < 0x80) length = 1;
        else if (lead >= 0xC2 && lead <= 0xDF) length = 2;
        else if (lead == 0xE0) length = 3, low = 0xA0;
        else if (lead >= 0xE1 && lead <= 0xEC) length = 3;
        else if (lead == 0xED) length = 3, high = 0x9F;
        else if (lead >= 0xEE && lead <= 0xEF) length = 3;
        else if (lead == 0xF0) length = 4, low = 0x90;
        else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
        else if (lead == 0xF4) length = 4, high = 0x8F;
        else return false;
        // A sequence cut off by the end of the text is refused here, before the loop could read
        // past it.
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return false;
        }
        i += length;
    }
    return true;
}

bool is_drive(std::string_view part) {
    return part.size() == 2 && part[1] == ':' &&
           ((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z'));
}

}  // namespace

std::string entry_name_text(std::string_view raw, bool marked_utf8) {
    if (marked_utf8 && is_utf8(raw)) return std::string(raw);
    std::string text;
    // Two bytes for each input byte suffice for Cyrillic; box-drawing characters take three, and
    // the string then grows by itself.
    text.reserve(raw.size() * 2);
    for (const char c : raw) {
        const auto byte = static_cast<unsigned char>(c);
        append_utf8(text, byte < 0x80 ? byte : cp866_upper[byte - 0x80]);
    }
    return text;
}

// Parts are dropped, not resolved: "C:\docs\..\a.txt" gives "docs/a.txt", not "a.txt". The result
// has no leading slash and no ".." part, which is what lets callers append it to a folder.
std::optional<std::string> contained_entry_path(std::string_view entry_name) {
    std::string out;
    bool first = true;
    std::size_t start = 0;
    // The bound includes size() itself, where a trailing slash leaves one last empty part to drop;
    // start then becomes size() + 1 and the loop ends.
    while (start <= entry_name.size()) {
        std::size_t end = entry_name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = entry_name.size();
        const std::string_view part = entry_name.substr(start, end - start);
        const bool drop = part.empty() || part == "." || part == ".." || (first && is_drive(part));
        // Cleared even when the part was dropped, so a drive counts only at the very start:
        // "/C:/a" keeps "C:" as an ordinary folder name.
        first = false;
        if (!drop) {
            if (!out.empty()) out += '/';
            out += part;
        }
        start = end + 1;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace kestrova::archive
