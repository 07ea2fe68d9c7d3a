#pragma once
// A quick upper bound on how deep a page's elements nest, read before the parser
// runs: the parser's work grows with depth times tags, so a page built to nest
// without end is refused before it costs minutes. Only a cost guard; the text
// itself is always taken by the parser.
#include <cstddef>
#include <string_view>

namespace kestrova::search {

// True when the open elements may come to more than limit at some point.
bool may_nest_deeper_than(std::string_view html, std::size_t limit);

}  // namespace kestrova::search
