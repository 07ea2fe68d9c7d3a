/*
 * Estimates nesting in one pass over the markup, without building a tree. A counter rises at start
 * tags and falls at end tags, and the scan stops as soon as it passes the limit. Comments and
 * raw-text contents are jumped over, because a "<" there opens nothing.
 */
#include "search/nesting_bound.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace kestrova::search {
namespace {

bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// Moves at past the characters it takes. The cut at 16 is longer than any name compared here, so a
// cut name matches none of them.
std::string lower_name(std::string_view html, std::size_t& at) {
    std::string name;
    while (at < html.size() && std::isalnum(static_cast<unsigned char>(html[at])) != 0 && name.size() < 16) {
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(html[at])));
        ++at;
    }
    return name;
}

// Elements that never hold others, or that the next of their kind closes: they
// cannot build a deep chain.
bool never_deepens(const std::string& name) {
    // Both start and end tags of these names are ignored, which keeps the count balanced when
    // their end tags are left out.
    static constexpr std::array<std::string_view, 22> names{
        "area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source",
        "track", "wbr", "p", "li", "dt", "dd", "option", "tr", "td", "th", "param"};
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool holds_raw_text(const std::string& name) {
    return name == "script" || name == "style" || name == "textarea" || name == "title" || name == "xmp";
}

// The position after the end tag of a raw-text element, found case-insensitively.
std::size_t after_raw_text(std::string_view html, std::size_t at, const std::string& name) {
    const std::string end = "</" + name;
    for (std::size_t i = html.find("</", at); i != std::string_view::npos; i = html.find("</", i + 2)) {
        std::size_t j = 0;
        while (j < end.size() && i + j < html.size() &&
               std::tolower(static_cast<unsigned char>(html[i + j])) == end[j])
            ++j;
        if (j == end.size()) return i + end.size();
    }
    // With no end tag the rest of the page counts as raw text, and the scan ends.
    return html.size();
}

}  // namespace

// With limit 2, "<div><b><i>" counts 1, 2, 3 and returns true, while "<div><b></b><i>" counts 1,
// 2, 1, 2 and returns false.
bool may_nest_deeper_than(std::string_view html, std::size_t limit) {
    std::size_t open = 0;
    std::size_t at = 0;
    while ((at = html.find('<', at)) != std::string_view::npos) {
        ++at;
        if (html.substr(at).starts_with("!--")) {
            const auto end = html.find("-->", at + 3);
            at = end == std::string_view::npos ? html.size() : end + 3;
        } else if (at < html.size() && html[at] == '/') {
            ++at;
            const std::string name = lower_name(html, at);
            // The test for zero keeps a stray end tag from wrapping the unsigned count.
            if (!name.empty() && !never_deepens(name) && open > 0) --open;
        } else if (at < html.size() && is_letter(html[at])) {
            const std::string name = lower_name(html, at);
            const auto close = html.find('>', at);
            // at stands just after the name, so close > at makes sure the character before ">" is
            // not the name's own last letter.
            const bool self_closed = close != std::string_view::npos && close > at && html[close - 1] == '/';
            if (holds_raw_text(name)) {
                at = after_raw_text(html, at, name);
            } else if (!self_closed && !never_deepens(name) && ++open > limit) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace kestrova::search
