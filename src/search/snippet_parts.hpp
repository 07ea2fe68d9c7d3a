#pragma once
// A snippet as Xapian gives it (HTML-escaped text with the matched words between two
// marker characters) cut into plain-text parts, so the page can show it without HTML.
#include "search/search_query.hpp"

#include <string_view>
#include <vector>

namespace kestrova::search {

// The parts were cut from `folded`, which has the length of `shown` and differs from it
// only in folded letters: each part takes the same bytes of `shown`.
void restore_letters(std::vector<SnippetPart>& parts, std::string_view folded, std::string_view shown);

std::vector<SnippetPart> snippet_parts(std::string_view escaped, char start, char end);

}  // namespace kestrova::search
