#include "search/snippet_parts.hpp"

#include <array>
#include <utility>

namespace kestrova::search {
namespace {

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

}  // namespace

std::vector<SnippetPart> snippet_parts(std::string_view escaped, char start, char end) {
    std::vector<SnippetPart> parts;
    bool matched = false;
    while (!escaped.empty()) {
        const auto marker = escaped.find(matched ? end : start);
        const std::string_view run = escaped.substr(0, marker);
        if (!run.empty()) {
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
