#pragma once
// The element registry: the named elements of one build of the main page, which its
// handlers reach through this struct. The page owns the elements; the registry lives
// as long as the handlers that hold it, and they live in the page's elements.
#include "app/app_state.hpp"
#include "ui/toolkit/dialog.hpp"
#include "ui/toolkit/element.hpp"
#include "ui/toolkit/page.hpp"

#include <memory>

namespace kestrova::ui {

struct MainPage : std::enable_shared_from_this<MainPage> {
    MainPage(toolkit::Page& page_, app::AppState& state_) : page(page_), state(state_) {}

    toolkit::Page& page;
    app::AppState& state;

    // Header.
    toolkit::Element* main_header = nullptr;

    // Left drawer.
    toolkit::Element* left_drawer = nullptr;
    toolkit::Element* tabs = nullptr;
    toolkit::Element* base_filter = nullptr;
    toolkit::Element* baseTree = nullptr;
    toolkit::Element* bookMarkTree = nullptr;
    toolkit::Element* lessonsTree = nullptr;
    toolkit::Element* up_media = nullptr;

    // Right tool column.
    toolkit::Element* btn_view_paint = nullptr;
    toolkit::Element* btn_preview = nullptr;
    toolkit::Element* numer_lable = nullptr;
    toolkit::Element* btn_next = nullptr;
    toolkit::Element* btn_level_up = nullptr;

    // Floating tool columns.
    toolkit::Element* tabs_panel = nullptr;
    toolkit::Element* tree_panel = nullptr;
    toolkit::Element* bookmarks_panel = nullptr;
    toolkit::Element* lessons_panel = nullptr;
    toolkit::Element* btn_filter = nullptr;
    toolkit::Element* btn_fold = nullptr;
    toolkit::Element* btn_upload = nullptr;

    // Central area.
    toolkit::Element* contB = nullptr;
    toolkit::Element* htmlB = nullptr;
    toolkit::Element* htmlPaint = nullptr;
    toolkit::Element* videoB = nullptr;
    toolkit::Element* audioB = nullptr;
    toolkit::Element* imageB = nullptr;
    toolkit::Element* textB = nullptr;
    toolkit::Element* zoom_row = nullptr;
    toolkit::Element* zoom_slider = nullptr;

    // Colour panel.
    toolkit::Element* color_panel = nullptr;
    toolkit::Element* btn_canvas_pointer = nullptr;
    toolkit::Element* knob_paint_size = nullptr;
    toolkit::Element* button_color = nullptr;
    toolkit::Element* btn_bg_color = nullptr;

    toolkit::Element* toggle_btn = nullptr;

    // Dialogs.
    toolkit::Dialog* dialog_rename = nullptr;
    toolkit::Element* rname_input = nullptr;
    toolkit::Dialog* dialog_info = nullptr;
};

using MainPagePtr = std::shared_ptr<MainPage>;

}  // namespace kestrova::ui
