#pragma once
// The text a reader sees on a resource page, taken from its HTML by a real parser:
// no scripts, styles or markup. The title and headings are kept apart from the body,
// so that the index can weigh them above it.
#include <cstddef>
#include <string>
#include <string_view>

namespace kestrova::search {

struct TextLimits {
    std::size_t max_bytes = 4 * 1024 * 1024;  // a page larger than this is skipped
    std::size_t max_depth = 512;              // as deep as browsers build a tree
};

enum class TextOutcome { taken, too_large, too_deep };

struct PageText {
    TextOutcome outcome = TextOutcome::taken;
    std::string title;
    std::string headings;  // h1 to h6, one after the other
    std::string body;      // everything else that is shown
};

// Pure and bounded: the tree is walked with a stack of its own, never by recursion,
// and the parser's memory lives in one arena freed at once.
PageText visible_text(std::string_view html, const TextLimits& limits = {});

}  // namespace kestrova::search
