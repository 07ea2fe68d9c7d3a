#pragma once
// One form for every text that is indexed or searched: control characters and broken
// UTF-8 read as blanks, runs of blanks as one; and for its terms "ё" read as "е".
#include <cstddef>
#include <string>
#include <string_view>

namespace kestrova::search {

// The text as it is shown, letters untouched.
std::string normalised_text(std::string_view text);

// "ё" and "Ё" as "е" and "Е": same length, so a place in one is the same place in the other.
std::string folded_letters(std::string text);

// What a person typed, made safe to hand to the query parser: normalised and cut to
// at most max_bytes without splitting a character.
std::string cleaned_query(std::string_view typed, std::size_t max_bytes);

}  // namespace kestrova::search
