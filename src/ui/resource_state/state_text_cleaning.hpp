#pragma once
// What a captured page state is kept as, and what the page gets back.
#include <string>
#include <string_view>

namespace kestrova::ui {

// In this order: each backslash doubled, each single quote preceded by a backslash,
// each run of white space (blanks, tabs, line breaks and the rest of Unicode's white
// space) made one blank. The result reads, between single quotes in a script, as the
// page's text with its white space folded.
std::string clean_state_text(std::string_view answer);

// The text a cleaned state stands for between single quotes: the escapes read back.
std::string page_text_of(std::string_view cleaned);

}  // namespace kestrova::ui
