#pragma once
// How the content is presented in front of a class: full screen, the left drawer
// shown or hidden, and a picture alone on the screen. Its flags outlive the page; the
// drawer flag says whether the drawer is shown, beside the page or over it.
#include "state/documents.hpp"
#include "state/program_flags.hpp"
#include "state/run_settings.hpp"
#include "toolkit/page.hpp"
#include "ui/content/content_views.hpp"
#include "ui/layout/header.hpp"
#include "ui/layout/right_tool_column.hpp"
#include "ui/navigation/tab_tool_columns.hpp"
#include "ui/navigation/tree_tabs.hpp"
#include "ui/presentation/drawer_toggle.hpp"

namespace kestrova::ui {

// What full screen and the drawer toggle hide and show.
struct PresentedRegions {
    const Header& header;
    const TreeTabs& tree_tabs;
    const TabToolColumns& tool_columns;
    const DrawerToggle& drawer_toggle;
    const ContentViews& views;
};

class Presentation {
public:
    Presentation(toolkit::Page& page, const state::RunSettings& run, const state::Documents& documents,
                 state::ProgramFlags& flags, const PresentedRegions& regions, const RightToolColumn& tools);
    Presentation(const Presentation&) = delete;
    Presentation& operator=(const Presentation&) = delete;

    // The right tool column's full-screen button: in and out of full screen.
    void toggle_full_screen();
    // The drawer toggle: hides or shows the left drawer with its tool columns.
    void toggle_drawer();
    // The page opened or closed the drawer itself: where it fits beside the frame, as
    // the page starts or the window widens; where it lies over the page, by its
    // backdrop, a swipe, Escape or an item chosen, or as the window narrows. The
    // drawer flag and the tool columns follow it, outside full screen.
    void follow_drawer(bool shown);
    // The picture's full-screen button.
    void toggle_picture_full_screen();

private:
    void show_drawer(bool shown);
    void rescale_later();

    toolkit::Page& page_;
    const state::RunSettings& run_;
    const state::Documents& documents_;
    state::ProgramFlags& flags_;
    PresentedRegions regions_;
};

}  // namespace kestrova::ui
