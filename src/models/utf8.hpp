#pragma once
#include <cstddef>
#include <string_view>

namespace kestrova::models {

// Well-formed UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing past U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// At most bytes of text, never splitting a character.
std::string_view utf8_prefix(std::string_view text, std::size_t bytes);

}  // namespace kestrova::models
