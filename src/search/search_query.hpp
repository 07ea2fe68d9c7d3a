#pragma once
// A query typed by a person, run against the index: the last word taken as a prefix
// while it is being typed, words in any inflection, best matches first.
#include <xapian.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::search {

struct SnippetPart {
    std::string text;
    bool matched = false;  // a word of the query, shown highlighted
};

struct SearchHit {
    std::string id;
    std::vector<SnippetPart> snippet;
};

struct SearchLimits {
    std::size_t max_query_bytes = 256;
    std::size_t max_hits = 50;
    std::size_t snippet_bytes = 180;
};

struct SearchAnswer {
    std::vector<SearchHit> hits;
    bool more = false;        // further matches past max_hits
    std::string suggestion;   // a spelling the index knows, when nothing matched
};

// Never throws: a query the parser refuses or an index that fails to read gives no hits.
SearchAnswer search(const Xapian::Database& database, std::string_view typed, const SearchLimits& limits = {});

}  // namespace kestrova::search
