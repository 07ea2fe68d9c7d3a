#pragma once
// The page by keyboard: Tab goes through the page in its reading order (the header,
// the left drawer, the page area with its floating columns, the right tool column), and
// whatever has the keyboard's focus shows a ring that can be seen across a classroom.
#include "toolkit/element.hpp"
#include "toolkit/page.hpp"
#include "ui/layout/header.hpp"
#include "ui/navigation/tree_tabs.hpp"

namespace kestrova::ui {

class KeyboardUse {
public:
    // The layout's children are the header, the drawers and the page area.
    KeyboardUse(toolkit::Page& page, toolkit::Element& layout, const Header& header, const TreeTabs& tree_tabs);
};

}  // namespace kestrova::ui
