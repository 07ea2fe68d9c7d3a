#pragma once
// The regions of the main page, each built into its place by start_ui in turn.
#include "ui/main_page_elements.hpp"
#include "ui/toolkit/element.hpp"

namespace kestrova::ui {

// The column of tool buttons in the right-hand drawer.
void build_right_tool_column(MainPage& ui, toolkit::Element& layout);
// `tabs_panel`: the three floating tool columns of the tabs, only the first shown.
void build_floating_tool_columns(MainPage& ui, toolkit::Element& content);
// `color_panel`, hidden.
void build_color_panel(MainPage& ui, toolkit::Element& content);
// `toggle_btn` in the bottom-left corner.
void build_drawer_toggle(MainPage& ui, toolkit::Element& content);

// The views of the central area; shows the product tree's current node.
void build_central_area(MainPage& ui, toolkit::Element& content);
// The picture's zoom slider, shown while the picture is.
void build_zoom_row(MainPage& ui, toolkit::Element& content);

}  // namespace kestrova::ui
