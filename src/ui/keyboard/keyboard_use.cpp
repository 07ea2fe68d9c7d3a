#include "ui/keyboard/keyboard_use.hpp"

namespace kestrova::ui {
namespace {

// Only for the keyboard's focus (a click shows none). Fields show their own focus, and
// the resource frame is the resource's own.
constexpr const char* focus_ring_css =
    ":focus-visible { outline: 3px solid #ff6d00 !important; outline-offset: 2px; }"
    " .q-field__native:focus-visible, [contenteditable]:focus-visible, iframe:focus-visible"
    " { outline: none !important; }";

}  // namespace

KeyboardUse::KeyboardUse(toolkit::Page& page, toolkit::Element& layout, const Header& header,
                         const TreeTabs& tree_tabs) {
    page.add_css(focus_ring_css);
    // The layout places its parts wherever they stand among its children; their order
    // is the Tab order alone.
    layout.move_child(header.header, 0);
    layout.move_child(tree_tabs.drawer, 1);
}

}  // namespace kestrova::ui
