// Props given as JSON text: a mark stands in a message for the prop's text until the
// message is written out, so the text is never parsed and serialised again.
#include "toolkit/page.hpp"
#include "models/random_token.hpp"
#include "toolkit/protocol.hpp"

#include <charconv>
#include <string>
#include <vector>

namespace kestrova::toolkit {

namespace {
// A mark is a JSON string "\u001f<token>|<element>|<prop>\u001f"; as written in the
// text of a message it starts and ends with these.
constexpr std::string_view mark_start = "\"\\u001f";
constexpr std::string_view mark_end = "\\u001f\"";
}  // namespace

std::string Page::json_mark(int element_id, std::string_view prop) {
    if (json_mark_token_.empty()) json_mark_token_ = models::random_token();
    ++json_marks_;
    return "\x1f" + json_mark_token_ + "|" + std::to_string(element_id) + "|" + std::string(prop) + "\x1f";
}

std::string Page::to_text(const Json& message) {
    std::string text = protocol::to_text(message);
    if (json_marks_ == 0) return text;
    json_marks_ = 0;
    return put_json_texts(text);
}

std::string Page::put_json_texts(const std::string& text) const {
    const std::string start = std::string(mark_start) + json_mark_token_ + "|";
    // First where the marks are and what goes in their place, so the text is
    // written once into a buffer of its final size.
    struct Splice {
        std::size_t from;
        std::size_t to;
        const std::string* json;
    };
    static const std::string null_text = "null";
    std::vector<Splice> splices;
    std::size_t size = text.size();
    for (std::size_t found = text.find(start); found != std::string::npos;
         found = text.find(start, splices.back().to)) {
        const std::size_t end = text.find(mark_end, found + start.size());
        if (end == std::string::npos) break;
        // "<element>|<prop>"
        const std::string_view inner(text.data() + found + start.size(), end - found - start.size());
        const auto bar = inner.find('|');
        const Element* element = nullptr;
        int element_id = 0;
        if (bar != std::string_view::npos) {
            const auto [ptr, error] = std::from_chars(inner.data(), inner.data() + bar, element_id);
            if (error == std::errc() && ptr == inner.data() + bar) element = find(element_id);
        }
        const std::string* json = element ? element->prop_json(inner.substr(bar + 1)) : nullptr;
        splices.push_back({found, end + mark_end.size(), json ? json : &null_text});
        size += splices.back().json->size();
    }
    std::string out;
    out.reserve(size);
    std::size_t at = 0;
    for (const Splice& splice : splices) {
        out.append(text, at, splice.from - at);
        out.append(*splice.json);
        at = splice.to;
    }
    out.append(text, at, std::string::npos);
    return out;
}

}  // namespace kestrova::toolkit
