#pragma once
// The words of one page that a query matched, as the page writes them (lower case,
// "ё" read as "е"): every inflection of a query's word that the page holds, and the
// words the one being typed begins. The page is then marked where it shows them.
#include "search/search_query.hpp"

#include <xapian.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::search {

inline constexpr std::size_t max_matched_words = 200;

// Never throws: no such page, no match or an index that fails to read gives none.
std::vector<std::string> matched_words(const Xapian::Database& database, std::string_view typed, std::string_view id,
                                       const SearchLimits& limits = {});

}  // namespace kestrova::search
