/*
 * Turns a page's HTML into separate title, heading and body texts. Cheap checks of size and
 * estimated nesting come first, then Gumbo parses into an arena, and a walk with its own stack
 * sorts the text nodes. Neither walk recurses, so deep markup cannot exhaust the call stack. The
 * title is fetched by a second walk, since the first skips the head.
 */
#include "search/page_text.hpp"

#include "search/nesting_bound.hpp"
#include "search/text_folding.hpp"

#include <gumbo.h>

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace kestrova::search {
namespace {

// Gumbo frees its tree by recursion per level; an arena freed whole avoids that walk
// and any per-node frees.
class Arena {
public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena() {
        for (void* block : blocks_) std::free(block);
    }

    void* take(std::size_t size) {
        // Rounds up to the strictest alignment, so the next piece starts aligned too: with 16-byte
        // alignment, 20 becomes (20 + 15) & ~15 = 32.
        size = (size + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
        // Requests above 64 KiB get a block of their own and leave the current one in use. So
        // moving to a new shared block abandons less than 64 KiB of the old one.
        if (size > block_size / 4) {
            void* own = std::malloc(size);
            if (own == nullptr) std::abort();
            blocks_.push_back(own);
            return own;
        }
        if (used_ + size > block_size || blocks_.empty() || current_ == nullptr) {
            current_ = static_cast<char*>(std::malloc(block_size));
            if (current_ == nullptr) std::abort();
            blocks_.push_back(current_);
            used_ = 0;
        }
        void* at = current_ + used_;
        used_ += size;
        return at;
    }

    // Gumbo passes options.userdata as the first argument, which is how a static function reaches
    // its arena.
    static void* allocate(void* arena, std::size_t size) { return static_cast<Arena*>(arena)->take(size); }
    // Does nothing on purpose: pieces share blocks and cannot be freed singly. Memory Gumbo gives
    // up stays taken until the arena is destroyed.
    static void release(void*, void*) {}

private:
    static constexpr std::size_t block_size = 256 * 1024;
    std::vector<void*> blocks_;
    // The shared block being filled. It need not be the last in blocks_, as a large request may
    // have been added after it.
    char* current_ = nullptr;
    std::size_t used_ = 0;
};

// The walk drops the whole subtree of these elements, not just their own text.
bool is_hidden(GumboTag tag) {
    switch (tag) {
        case GUMBO_TAG_SCRIPT:
        case GUMBO_TAG_STYLE:
        case GUMBO_TAG_NOSCRIPT:
        case GUMBO_TAG_TEMPLATE:
        case GUMBO_TAG_HEAD:
        case GUMBO_TAG_SVG:
        case GUMBO_TAG_MATH:
        case GUMBO_TAG_IFRAME:
        case GUMBO_TAG_OBJECT:
            return true;
        default:
            return false;
    }
}

bool is_heading(GumboTag tag) {
    return tag == GUMBO_TAG_H1 || tag == GUMBO_TAG_H2 || tag == GUMBO_TAG_H3 || tag == GUMBO_TAG_H4 ||
           tag == GUMBO_TAG_H5 || tag == GUMBO_TAG_H6;
}

// Puts a space between pieces unless one is there already, so texts of neighbouring nodes never
// run together.
void append_words(std::string& to, const char* text) {
    if (!to.empty() && to.back() != ' ') to += ' ';
    to += text;
}

// The title element's text, which sits in the head the body walk leaves out.
std::string title_of(const GumboNode* root) {
    std::vector<const GumboNode*> stack{root};
    while (!stack.empty()) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        if (node->type != GUMBO_NODE_ELEMENT) continue;
        if (node->v.element.tag == GUMBO_TAG_TITLE) {
            std::string title;
            const GumboVector& children = node->v.element.children;
            for (unsigned i = 0; i < children.length; ++i) {
                const auto* child = static_cast<const GumboNode*>(children.data[i]);
                if (child->type == GUMBO_NODE_TEXT) append_words(title, child->v.text.text);
            }
            return title;
        }
        // Staying out of the body keeps the title of an inline SVG from being taken for the
        // page's.
        if (node->v.element.tag == GUMBO_TAG_BODY) continue;
        const GumboVector& children = node->v.element.children;
        // Pushed last to first, so that they pop in document order and the first title wins.
        for (unsigned i = children.length; i-- > 0;) stack.push_back(static_cast<const GumboNode*>(children.data[i]));
    }
    return {};
}

}  // namespace

PageText visible_text(std::string_view html, const TextLimits& limits) {
    PageText text;
    if (html.size() > limits.max_bytes) {
        text.outcome = TextOutcome::too_large;
        return text;
    }
    // The estimate counts every unclosed element, so it is given room above the true depth.
    if (may_nest_deeper_than(html, 2 * limits.max_depth)) {
        text.outcome = TextOutcome::too_deep;
        return text;
    }
    // Every node read below lies in this arena, so it must outlive both the walk and title_of().
    Arena arena;
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &Arena::allocate;
    options.deallocator = &Arena::release;
    options.userdata = &arena;
    // Nothing here reads parse errors, so none are kept.
    options.max_errors = 0;
    // The output lives in the arena; it is never handed back to gumbo's recursive free.
    const GumboOutput* output = gumbo_parse_with_options(&options, html.data(), html.size());

    // What a recursive call would keep in its frame: the node, its depth and whether a heading
    // encloses it.
    struct Visit {
        const GumboNode* node;
        std::size_t depth;
        bool in_heading;
    };
    std::vector<Visit> stack{{output->root, 0, false}};
    while (!stack.empty()) {
        // A copy, because pop_back() ends the life of the element on the stack.
        const Visit visit = stack.back();
        stack.pop_back();
        // This is the exact depth in the parsed tree, with the root at 0. Text gathered so far is
        // dropped, so the caller gets no partial page.
        if (visit.depth > limits.max_depth) {
            return PageText{TextOutcome::too_deep, {}, {}, {}};
        }
        const GumboNode* node = visit.node;
        switch (node->type) {
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_CDATA:
            case GUMBO_NODE_WHITESPACE:
                append_words(visit.in_heading ? text.headings : text.body, node->v.text.text);
                break;
            case GUMBO_NODE_ELEMENT:
            case GUMBO_NODE_TEMPLATE: {
                const GumboTag tag = node->v.element.tag;
                // Leaves the switch before the children are pushed, so nothing beneath is visited.
                if (is_hidden(tag)) break;
                // The flag passes down to all descendants: in "<h2>One <b>two</b></h2>" both words
                // go to the headings.
                const bool heading = visit.in_heading || is_heading(tag);
                const GumboVector& children = node->v.element.children;
                for (unsigned i = children.length; i-- > 0;)
                    stack.push_back({static_cast<const GumboNode*>(children.data[i]), visit.depth + 1, heading});
                // A block's end separates words that markup alone kept apart.
                (heading ? text.headings : text.body) += ' ';
                break;
            }
            case GUMBO_NODE_DOCUMENT: {
                const GumboVector& children = node->v.document.children;
                for (unsigned i = children.length; i-- > 0;)
                    stack.push_back({static_cast<const GumboNode*>(children.data[i]), visit.depth + 1, false});
                break;
            }
            case GUMBO_NODE_COMMENT:
                break;
        }
    }
    // Normalising waits until the pieces are joined, so it works on each whole text at once.
    text.title = normalised_text(title_of(output->root));
    text.headings = normalised_text(text.headings);
    text.body = normalised_text(text.body);
    return text;
}

}  // namespace kestrova::search
