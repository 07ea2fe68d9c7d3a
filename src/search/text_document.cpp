/*
 * Turns a page's label and text into a Xapian document with weighted terms, stored text for
 * snippets and its id. The stemmer and strategy set here must agree with those in typed_query, or
 * typed words would miss the indexed stems.
 */
#include "search/text_document.hpp"

#include "search/text_folding.hpp"

namespace kestrova::search {
namespace {

constexpr std::size_t stored_text_bytes = 64 * 1024;  // what snippets are cut from

}  // namespace

Xapian::TermGenerator russian_terms() {
    Xapian::TermGenerator terms;
    terms.set_stemmer(Xapian::Stem("russian"));
    terms.set_stemming_strategy(Xapian::TermGenerator::STEM_SOME);
    return terms;
}

std::string id_term(std::string_view id) { return "Q" + std::string(id); }

Xapian::Document text_document(std::string_view id, std::string_view label, const PageText& text,
                               Xapian::TermGenerator& terms) {
    Xapian::Document document;
    terms.set_document(document);
    // The number is what each occurrence adds to a term's frequency: once in the label and twice
    // in the body makes 6 + 2 = 8.
    terms.index_text(folded_letters(normalised_text(label)), 6);
    // Leaves a gap in the positions, so a phrase cannot match across two fields.
    terms.increase_termpos();
    terms.index_text(folded_letters(text.title), 4);
    terms.increase_termpos();
    terms.index_text(folded_letters(text.headings), 3);
    terms.increase_termpos();
    terms.index_text(folded_letters(text.body));
    std::string shown = text.headings;
    if (!shown.empty() && !text.body.empty()) shown += ' ';
    shown += text.body;
    // Words past this length are still found, but no snippet can show them.
    if (shown.size() > stored_text_bytes) shown.resize(stored_text_bytes);
    document.set_data(shown);
    document.add_value(0, std::string(id));
    document.add_boolean_term(id_term(id));
    return document;
}

}  // namespace kestrova::search
