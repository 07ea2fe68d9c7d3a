// Feeds arbitrary bytes as a resource page to the step that takes its visible text for
// the search index. Beyond not crashing: the text taken is well-formed UTF-8, bounded
// by the page's size (an entity or a broken byte grows to at most a few bytes), the same
// on a second reading, and a page over the size limit is refused before it is parsed.
#include "models/utf8.hpp"
#include "search/page_text.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using kestrova::search::PageText;
using kestrova::search::TextLimits;
using kestrova::search::TextOutcome;

bool same(const PageText& a, const PageText& b) {
    return a.outcome == b.outcome && a.title == b.title && a.headings == b.headings && a.body == b.body;
}

void check(std::string_view html, const TextLimits& limits) {
    const PageText text = kestrova::search::visible_text(html, limits);
    if (html.size() > limits.max_bytes && text.outcome != TextOutcome::too_large) std::abort();
    if (text.outcome != TextOutcome::taken) {
        if (!text.title.empty() || !text.headings.empty() || !text.body.empty()) std::abort();
        return;
    }
    for (const std::string* part : {&text.title, &text.headings, &text.body})
        if (!kestrova::models::is_valid_utf8(*part)) std::abort();
    if (text.title.size() + text.headings.size() + text.body.size() > 4 * html.size() + 16) std::abort();
    if (!same(text, kestrova::search::visible_text(html, limits))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view html(reinterpret_cast<const char*>(data), size);
    check(html, TextLimits{});
    // Small limits, so the size and depth refusals are reached by small inputs too.
    check(html, TextLimits{size / 2 + 1, 6});
    return 0;
}
