#include "search/typed_query.hpp"

#include <string_view>

namespace kestrova::search {
namespace {

Xapian::Query parsed(Xapian::QueryParser& parser, const std::string& text) {
    // No spelling here: a correction is looked for only when nothing matched, and
    // looking costs more than the query itself for a long word in a large index.
    constexpr unsigned flags = Xapian::QueryParser::FLAG_PHRASE | Xapian::QueryParser::FLAG_LOVEHATE |
                               Xapian::QueryParser::FLAG_PARTIAL;
    try {
        return parser.parse_query(text, flags);
    } catch (const Xapian::QueryParserError&) {
        // What the syntax cannot read is searched as plain words.
        return parser.parse_query(text, Xapian::QueryParser::FLAG_PARTIAL);
    }
}

// How many completions the word being typed expands to. A short prefix begins
// thousands of words, each in many pages, and merging all their pages costs more
// than the reader waits; until more letters are typed, the most frequent of them
// are the ones meant.
Xapian::termcount completions_for(std::string_view text) {
    const auto blank = text.rfind(' ');
    const std::string_view last = blank == std::string_view::npos ? text : text.substr(blank + 1);
    std::size_t characters = 0;
    for (const char byte : last)
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++characters;
    if (characters <= 1) return 8;
    if (characters == 2) return 16;
    return 64;
}

}  // namespace

TypedQuery typed_query(const Xapian::Database& database, const std::string& text) {
    TypedQuery typed{Xapian::Stem("russian"), Xapian::QueryParser(), Xapian::Query()};
    typed.parser.set_stemmer(typed.stemmer);
    typed.parser.set_stemming_strategy(Xapian::QueryParser::STEM_SOME);
    typed.parser.set_database(database);
    typed.parser.set_default_op(Xapian::Query::OP_AND);
    typed.parser.set_max_expansion(completions_for(text), Xapian::Query::WILDCARD_LIMIT_MOST_FREQUENT,
                                   Xapian::QueryParser::FLAG_PARTIAL);
    typed.query = parsed(typed.parser, text);
    return typed;
}

}  // namespace kestrova::search
