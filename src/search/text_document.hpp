#pragma once
// One document of an index as every index of the program makes it: stemmed and exact
// terms, the label weighed above the title, the title above the headings, the
// headings above the body; the node's id as its key term and first value, and the
// text shown as its data, which snippets are cut from.
#include "search/page_text.hpp"

#include <xapian.h>

#include <string>
#include <string_view>

namespace kestrova::search {

// Russian stems beside the exact words.
Xapian::TermGenerator russian_terms();

// The term that names a document by its node's id.
std::string id_term(std::string_view id);

Xapian::Document text_document(std::string_view id, std::string_view label, const PageText& text,
                               Xapian::TermGenerator& terms);

}  // namespace kestrova::search
