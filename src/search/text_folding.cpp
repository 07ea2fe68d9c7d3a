#include "search/text_folding.hpp"

#include "models/utf8.hpp"

namespace kestrova::search {
namespace {

// The length of the well-formed UTF-8 character at the start of bytes, or 0.
std::size_t character_length(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    std::size_t length = 0;
    if (lead < 0x80) length = 1;
    else if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    if (length == 0 || length > bytes.size()) return 0;
    return models::is_valid_utf8(bytes.substr(0, length)) ? length : 0;
}

bool is_control(std::string_view character) {
    if (character.size() == 1) {
        const auto c = static_cast<unsigned char>(character[0]);
        return c < 0x20 || c == 0x7F;
    }
    // C1 controls, U+0080 to U+009F.
    return character.size() == 2 && character[0] == '\xC2' && static_cast<unsigned char>(character[1]) < 0xA0;
}

}  // namespace

std::string normalised_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool blank = true;  // no blank at the start
    while (!text.empty()) {
        std::size_t length = character_length(text);
        std::string_view character = text.substr(0, length == 0 ? 1 : length);
        text.remove_prefix(character.size());
        if (length == 0 || is_control(character) || character == " " || character == "\xC2\xA0" || character == "\xEF\xBF\xBD") {
            if (!blank) out += ' ';
            blank = true;
            continue;
        }
        blank = false;
        out += character;
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string folded_letters(std::string text) {
    // Both are two bytes in UTF-8 with the same lead byte: "ё" D1 91 → "е" D0 B5, "Ё" D0 81 → "Е" D0 95.
    for (std::size_t at = 0; at + 1 < text.size(); ++at) {
        if (text[at] == '\xD1' && text[at + 1] == '\x91') {
            text[at] = '\xD0';
            text[at + 1] = '\xB5';
        } else if (text[at] == '\xD0' && text[at + 1] == '\x81') {
            text[at + 1] = '\x95';
        }
    }
    return text;
}

std::string cleaned_query(std::string_view typed, std::size_t max_bytes) {
    std::string text = folded_letters(normalised_text(typed.substr(0, max_bytes * 4)));
    return std::string(models::utf8_prefix(text, max_bytes));
}

}  // namespace kestrova::search
