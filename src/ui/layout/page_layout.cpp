#include "ui/layout/page_layout.hpp"

namespace kestrova::ui {

PageLayout PageLayout::build(toolkit::Page& page) {
    auto& layout = page.add("q-layout").props({{"view", "hHh LpR fFf"}});
    // One column no wider than the area: a wide view (the note editor) fits it, not it the view.
    auto& main_area = layout.add("q-page-container")
                          .add("q-page")
                          .style("display: grid; grid-template-columns: minmax(0, 1fr); margin: 0; padding: 0");
    // Centred by auto margins, which stop at the top when the content is taller than
    // the area, instead of pushing it under the header.
    auto& content =
        main_area.add("div").classes("full-width column no-wrap items-center").style("margin: auto 0; padding: 0");
    return {layout, content};
}

}  // namespace kestrova::ui
