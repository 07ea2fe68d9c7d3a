/*
 * Turns Xapian's marked, escaped snippet into plain parts and gives them back the page's own
 * letters. snippet_parts comes first; restore_letters then overwrites bytes in its result, relying
 * on the parts being unescaped already.
 */
#include "search/snippet_parts.hpp"

#include <array>
#include <utility>

namespace kestrova::search {
namespace {

// Works in one pass and never rereads its output, so "&amp;lt;" becomes "&lt;" and not "<". An
// ampersand that starts none of the listed entities is kept as it is.
void add_unescaped(std::string& to, std::string_view escaped) {
    static constexpr std::array<std::pair<std::string_view, char>, 5> entities{
        {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}}};
    while (!escaped.empty()) {
        bool replaced = false;
        if (escaped[0] == '&') {
            for (const auto& [entity, character] : entities) {
                if (escaped.starts_with(entity)) {
                    to += character;
                    escaped.remove_prefix(entity.size());
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) {
            to += escaped[0];
            escaped.remove_prefix(1);
        }
    }
}

constexpr std::string_view omitted = "…";  // what Xapian puts where it cut the text

}  // namespace

void restore_letters(std::vector<SnippetPart>& parts, std::string_view folded, std::string_view shown) {
    if (folded.size() != shown.size()) return;
    std::string joined;
    for (const SnippetPart& part : parts) joined += part.text;
    const std::size_t lead = joined.starts_with(omitted) ? omitted.size() : 0;
    // The size test keeps a snippet that is only "…" from having the same mark counted at both
    // ends.
    const std::size_t trail = joined.size() > lead && joined.ends_with(omitted) ? omitted.size() : 0;
    const std::string_view cut = std::string_view(joined).substr(lead, joined.size() - lead - trail);
    // The parts are looked up joined, since a short part alone could occur in many places.
    const std::size_t found = folded.find(cut);
    if (cut.empty() || found == std::string_view::npos) return;
    std::size_t at = 0;  // in joined
    for (SnippetPart& part : parts) {
        for (char& byte : part.text) {
            // Lengths stay the same. For "…кот…" lead is 3 and cut is 6 bytes; if found is 10,
            // bytes 3 to 8 of joined take shown[10] to shown[15].
            if (at >= lead && at < lead + cut.size()) byte = shown[found + at - lead];
            ++at;
        }
    }
}

// The marker looked for alternates between start and end. With "[" and "]" as markers, "a [b] c"
// gives "a ", matched "b" and " c"; a start without an end leaves the rest matched.
std::vector<SnippetPart> snippet_parts(std::string_view escaped, char start, char end) {
    std::vector<SnippetPart> parts;
    bool matched = false;
    while (!escaped.empty()) {
        const auto marker = escaped.find(matched ? end : start);
        const std::string_view run = escaped.substr(0, marker);
        if (!run.empty()) {
            // Empty runs add no part, so neighbouring matches merge: "[a][b]" gives one matched
            // part "ab".
            if (!parts.empty() && parts.back().matched == matched) add_unescaped(parts.back().text, run);
            else {
                parts.push_back({"", matched});
                add_unescaped(parts.back().text, run);
            }
        }
        if (marker == std::string_view::npos) break;
        escaped.remove_prefix(marker + 1);
        matched = !matched;
    }
    return parts;
}

}  // namespace kestrova::search
