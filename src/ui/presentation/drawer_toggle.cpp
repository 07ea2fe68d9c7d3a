#include "ui/presentation/drawer_toggle.hpp"

namespace kestrova::ui {

DrawerToggle DrawerToggle::build(toolkit::Element& content) {
    auto& corner = content.add("q-page-sticky").props({{"position", "bottom-left"}, {"offset", {0, 0}}});
    // The scaling script keeps the frame clear of it, by its id.
    auto& button =
        corner.add("q-btn")
            .props({{"color", "secondary"}, {"textColor", "blue"}, {"icon", "more_horiz"}, {"id", "drawer_toggle"}})
            .style("width: 56px");
    return {corner, button};
}

}  // namespace kestrova::ui
