/*
 * Turns a captured state into its stored form and back. Cleaning goes through the bytes once,
 * folding white space and escaping backslashes and single quotes; reading back removes the
 * escapes, so a round trip changes nothing but the white space.
 */
#include "ui/resource_state/state_text_cleaning.hpp"

#include <cstddef>

namespace kestrova::ui {
namespace {

// The length in bytes of the white-space character that starts at the text's front
// (Unicode's White_Space property, in UTF-8), or 0.
std::size_t white_space_at(std::string_view text) {
    // Read as unsigned, since a signed char would make 0xC2 negative and the comparisons fail.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (text.empty()) return 0;
    const unsigned char first = byte(0);
    if (first == ' ' || (first >= 0x09 && first <= 0x0D)) return 1;
    if (first == 0xC2 && text.size() >= 2) {
        const unsigned char second = byte(1);
        return second == 0x85 || second == 0xA0 ? 2 : 0;  // U+0085, U+00A0
    }
    // Only three-byte characters are left to match, so a shorter rest is none of them and byte(2)
    // stays in range.
    if (text.size() < 3) return 0;
    const unsigned char second = byte(1);
    const unsigned char third = byte(2);
    if (first == 0xE1) return second == 0x9A && third == 0x80 ? 3 : 0;  // U+1680
    if (first == 0xE3) return second == 0x80 && third == 0x80 ? 3 : 0;  // U+3000
    if (first != 0xE2) return 0;
    if (second == 0x80)  // U+2000–U+200A, U+2028, U+2029, U+202F
        return (third >= 0x80 && third <= 0x8A) || third == 0xA8 || third == 0xA9 || third == 0xAF ? 3 : 0;
    return second == 0x81 && third == 0x9F ? 3 : 0;  // U+205F
}

}  // namespace

std::string clean_state_text(std::string_view answer) {
    std::string cleaned;
    cleaned.reserve(answer.size() + answer.size() / 8);
    std::size_t i = 0;
    while (i < answer.size()) {
        // Measures the whole run first: a tab and two blanks give 3 and become one blank. At the
        // end of the text the view is empty, which counts as 0 and stops the run.
        std::size_t run = 0;
        while (const std::size_t length = white_space_at(answer.substr(i + run))) run += length;
        if (run > 0) {
            cleaned += ' ';
            i += run;
            continue;
        }
        const char c = answer[i++];
        if (c == '\\' || c == '\'') cleaned += '\\';
        cleaned += c;
    }
    return cleaned;
}

std::string page_text_of(std::string_view cleaned) {
    std::string text;
    text.reserve(cleaned.size());
    for (std::size_t i = 0; i < cleaned.size(); ++i) {
        // Skips the backslash and takes the next character as it is, so a doubled one gives one; a
        // lone backslash at the very end is kept.
        if (cleaned[i] == '\\' && i + 1 < cleaned.size()) ++i;
        text += cleaned[i];
    }
    return text;
}

}  // namespace kestrova::ui
