#include "search/typed_query.hpp"

namespace kestrova::search {
namespace {

Xapian::Query parsed(Xapian::QueryParser& parser, const std::string& text) {
    constexpr unsigned flags = Xapian::QueryParser::FLAG_PHRASE | Xapian::QueryParser::FLAG_LOVEHATE |
                               Xapian::QueryParser::FLAG_PARTIAL |
                               Xapian::QueryParser::FLAG_SPELLING_CORRECTION;
    try {
        return parser.parse_query(text, flags);
    } catch (const Xapian::QueryParserError&) {
        // What the syntax cannot read is searched as plain words.
        return parser.parse_query(text, Xapian::QueryParser::FLAG_PARTIAL);
    }
}

}  // namespace

TypedQuery typed_query(const Xapian::Database& database, const std::string& text) {
    TypedQuery typed{Xapian::Stem("russian"), Xapian::QueryParser(), Xapian::Query()};
    typed.parser.set_stemmer(typed.stemmer);
    typed.parser.set_stemming_strategy(Xapian::QueryParser::STEM_SOME);
    typed.parser.set_database(database);
    typed.parser.set_default_op(Xapian::Query::OP_AND);
    // A one-letter prefix would otherwise expand to every word of the index.
    typed.parser.set_max_expansion(64, Xapian::Query::WILDCARD_LIMIT_MOST_FREQUENT,
                                   Xapian::QueryParser::FLAG_PARTIAL);
    typed.query = parsed(typed.parser, text);
    return typed;
}

}  // namespace kestrova::search
