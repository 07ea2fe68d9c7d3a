#pragma once
// How a typed text becomes a Xapian query: words in any inflection, all of them
// required, the last one also as a prefix while it is being typed.
#include <xapian.h>

#include <string>

namespace kestrova::search {

struct TypedQuery {
    Xapian::Stem stemmer;
    Xapian::QueryParser parser;
    Xapian::Query query;
};

// text: already cleaned. Throws what Xapian throws for an index it cannot read.
TypedQuery typed_query(const Xapian::Database& database, const std::string& text);

}  // namespace kestrova::search
