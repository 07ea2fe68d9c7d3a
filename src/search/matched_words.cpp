#include "search/matched_words.hpp"

#include "search/text_folding.hpp"
#include "search/typed_query.hpp"

#include <spdlog/spdlog.h>

#include <set>

namespace kestrova::search {
namespace {

// Stems, the page's key and other prefixed terms start with a capital Latin letter.
bool is_plain_word(const std::string& term) { return !term.empty() && !(term[0] >= 'A' && term[0] <= 'Z'); }

// The word still being typed (the text does not end past it), in lower case: the
// query reads it as a prefix, and its matching terms name the prefix, not the words.
std::string typed_prefix(const std::string& text) {
    std::string word;
    for (Xapian::Utf8Iterator character(text); character != Xapian::Utf8Iterator(); ++character) {
        if (Xapian::Unicode::is_wordchar(*character)) Xapian::Unicode::append_utf8(word, Xapian::Unicode::tolower(*character));
        else word.clear();
    }
    return word;
}

}  // namespace

std::vector<std::string> matched_words(const Xapian::Database& database, std::string_view typed, std::string_view id,
                                       const SearchLimits& limits) {
    std::vector<std::string> words;
    const std::string text = cleaned_query(typed, limits.max_query_bytes);
    if (text.empty() || id.empty()) return words;
    try {
        const TypedQuery prepared = typed_query(database, text);
        Xapian::Enquire enquire(database);
        enquire.set_query(
            Xapian::Query(Xapian::Query::OP_FILTER, prepared.query, Xapian::Query("Q" + std::string(id))));
        const Xapian::MSet found = enquire.get_mset(0, 1);
        if (found.empty()) return words;
        const Xapian::docid page = *found.begin();
        const std::set<std::string> matching(enquire.get_matching_terms_begin(page),
                                             enquire.get_matching_terms_end(page));
        const std::string prefix = typed_prefix(text);
        for (auto term = database.termlist_begin(page); term != database.termlist_end(page); ++term) {
            const std::string word = *term;
            if (!is_plain_word(word)) continue;
            if (matching.contains(word) || matching.contains("Z" + prepared.stemmer(word)) ||
                (!prefix.empty() && word.starts_with(prefix)))
                words.push_back(word);
            if (words.size() == max_matched_words) break;
        }
    } catch (const Xapian::Error& error) {
        spdlog::warn("Совпавшие слова не найдены: {}", error.get_description());
        return {};
    } catch (const std::exception& error) {
        spdlog::warn("Совпавшие слова не найдены: {}", error.what());
        return {};
    }
    return words;
}

}  // namespace kestrova::search
