#pragma once
// One form for every text that is indexed or searched: "ё" read as "е", control
// characters and broken UTF-8 read as blanks, runs of blanks as one.
#include <cstddef>
#include <string>
#include <string_view>

namespace kestrova::search {

std::string normalised_text(std::string_view text);

// What a person typed, made safe to hand to the query parser: normalised and cut to
// at most max_bytes without splitting a character.
std::string cleaned_query(std::string_view typed, std::size_t max_bytes);

}  // namespace kestrova::search
