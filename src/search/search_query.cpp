#include "search/search_query.hpp"

#include "search/snippet_parts.hpp"
#include "search/text_folding.hpp"
#include "search/typed_query.hpp"

#include <spdlog/spdlog.h>

namespace kestrova::search {
namespace {

constexpr char highlight_start[] = "\x01";
constexpr char highlight_end[] = "\x02";

}  // namespace

SearchAnswer search(const Xapian::Database& database, std::string_view typed, const SearchLimits& limits) {
    SearchAnswer answer;
    const std::string text = cleaned_query(typed, limits.max_query_bytes);
    if (text.empty()) return answer;
    try {
        TypedQuery prepared = typed_query(database, text);
        const Xapian::Stem& stemmer = prepared.stemmer;
        Xapian::QueryParser& parser = prepared.parser;
        Xapian::Enquire enquire(database);
        enquire.set_query(prepared.query);
        const Xapian::MSet matches = enquire.get_mset(0, static_cast<Xapian::doccount>(limits.max_hits + 1));
        for (auto match = matches.begin(); match != matches.end(); ++match) {
            if (answer.hits.size() == limits.max_hits) {
                answer.more = true;
                break;
            }
            const Xapian::Document document = match.get_document();
            // The first passage with the query's words will do: weighing every passage of
            // the page, and every word by its frequency, cost five times as much for
            // 50 results.
            // The words are found in the folded text and shown with the page's own letters.
            const std::string shown = document.get_data();
            const std::string folded = folded_letters(shown);
            const std::string snippet =
                matches.snippet(folded, limits.snippet_bytes, stemmer, 0, highlight_start, highlight_end, "…");
            std::vector<SnippetPart> parts = snippet_parts(snippet, highlight_start[0], highlight_end[0]);
            restore_letters(parts, folded, shown);
            answer.hits.push_back({document.get_value(0), std::move(parts)});
        }
        if (answer.hits.empty()) {
            // The word being typed is read as a prefix, which the speller leaves alone.
            parser.parse_query(text, Xapian::QueryParser::FLAG_SPELLING_CORRECTION);
            answer.suggestion = parser.get_corrected_query_string();
        }
    } catch (const Xapian::Error& error) {
        spdlog::warn("Поиск не выполнен: {}", error.get_description());
        return SearchAnswer{};
    } catch (const std::exception& error) {
        spdlog::warn("Поиск не выполнен: {}", error.what());
        return SearchAnswer{};
    }
    return answer;
}

}  // namespace kestrova::search
