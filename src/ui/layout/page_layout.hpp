#pragma once
// The main page's layout: the q-layout that the header, the drawers and the tool
// columns hang on, and the content column of its page area, where the views go.
#include "toolkit/element.hpp"
#include "toolkit/page.hpp"

namespace kestrova::ui {

struct PageLayout {
    static PageLayout build(toolkit::Page& page);

    toolkit::Element& layout;
    toolkit::Element& content;
};

}  // namespace kestrova::ui
