/*
 * Splits declaration text into trimmed property and value pairs and writes them back in one
 * uniform form. add() and remove() share the splitter, which hands them each non-empty piece
 * between semicolons. Names are compared exactly, so "Color" and "color" are two properties.
 */
#include "toolkit/style_map.hpp"

#include <algorithm>

namespace kestrova::toolkit {
namespace {

std::string_view trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Splits at ';' that are not inside parentheses or quotes, so values such as
// url(data:image/png;base64,...) stay whole.
template <class Visit>
void for_each_declaration(std::string_view text, Visit visit) {
    int depth = 0;
    char quote = 0;
    std::size_t start = 0;
    // For "a: url(x;y); b: 1" the semicolon at 8 is inside parentheses, so the first flush comes
    // at 11 and start moves to 12. Blank pieces, as in ";;", are not visited.
    auto flush = [&](std::size_t end) {
        if (auto piece = trim(text.substr(start, end - start)); !piece.empty()) visit(piece);
        start = end + 1;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            // Inside quotes a backslash skips the next character, so an escaped quote does not end
            // the string.
            if (c == '\\') ++i;
            else if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && depth > 0) {
            // An unmatched ')' leaves depth at 0; below zero, later semicolons would no longer
            // split.
            --depth;
        } else if (c == ';' && depth == 0) {
            flush(i);
        }
    }
    // The last declaration needs no semicolon. After an unclosed quote or parenthesis, the rest of
    // the text is one piece.
    if (start < text.size()) flush(text.size());
}

}  // namespace

void StyleMap::add(std::string_view declarations) {
    for_each_declaration(declarations, [this](std::string_view piece) {
        // Only the first colon divides, so those in a url(data:...) stay in the value. A piece
        // without a colon is skipped.
        const auto colon = piece.find(':');
        if (colon == std::string_view::npos) return;
        const auto property = trim(piece.substr(0, colon));
        const auto value = trim(piece.substr(colon + 1));
        if (property.empty()) return;
        auto found = std::find_if(declarations_.begin(), declarations_.end(),
                                  [&](const auto& d) { return d.first == property; });
        if (found != declarations_.end()) found->second = std::string(value);
        else declarations_.emplace_back(std::string(property), std::string(value));
    });
}

void StyleMap::remove(std::string_view properties) {
    for_each_declaration(properties, [this](std::string_view piece) {
        // Without a colon the whole piece is the name, so "color" and "color: red" both remove
        // color, whatever its value.
        const auto property = trim(piece.substr(0, piece.find(':')));
        std::erase_if(declarations_, [&](const auto& d) { return d.first == property; });
    });
}

void StyleMap::assign(std::string_view declarations) {
    declarations_.clear();
    add(declarations);
}

// An empty string means the property is there with an empty value, as after "color:"; nullopt
// means it is absent.
std::optional<std::string> StyleMap::get(std::string_view property) const {
    for (const auto& [name, value] : declarations_)
        if (name == property) return value;
    return std::nullopt;
}

std::string StyleMap::text() const {
    std::string out;
    for (const auto& [name, value] : declarations_) {
        if (!out.empty()) out += "; ";
        out += name;
        out += ": ";
        out += value;
    }
    return out;
}

}  // namespace kestrova::toolkit
