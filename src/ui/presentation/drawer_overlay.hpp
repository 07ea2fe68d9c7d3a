#pragma once
// The left drawer where the window is too narrow to have it beside the frame: it lies
// over the page, and an item chosen from it closes it, so that the item is seen whole.
// A topic or a folder chosen keeps it open, to go on through the tree.
#include "state/documents.hpp"
#include "toolkit/page.hpp"
#include "ui/navigation/tree_tabs.hpp"

namespace kestrova::ui {

class DrawerOverlay {
public:
    DrawerOverlay(toolkit::Page& page, const state::Documents& documents, const TreeTabs& tree_tabs);
    DrawerOverlay(const DrawerOverlay&) = delete;
    DrawerOverlay& operator=(const DrawerOverlay&) = delete;

private:
    toolkit::Page& page_;
};

}  // namespace kestrova::ui
