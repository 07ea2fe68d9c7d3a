#pragma once
// The page "/", built anew for every load from its parts; the program's state
// outlives it. Each part builds and owns its region's elements and is built with the
// parts it needs, so the members below are declared, and built, in the order the
// page needs them. A new feature comes as a new part, built after those it uses.
#include "state/program_state.hpp"
#include "toolkit/element.hpp"
#include "toolkit/page.hpp"
#include "ui/bookmarks/bookmarks.hpp"
#include "ui/content/content_views.hpp"
#include "ui/dialogs/dialogs.hpp"
#include "ui/drawing/drawing_controls.hpp"
#include "ui/drawing/pinned_drawings.hpp"
#include "ui/keyboard/keyboard_use.hpp"
#include "ui/layout/header.hpp"
#include "ui/layout/page_layout.hpp"
#include "ui/layout/right_tool_column.hpp"
#include "ui/lesson/lesson_archive_dialogs.hpp"
#include "ui/lesson/lesson_editing.hpp"
#include "ui/lesson/lesson_playback.hpp"
#include "ui/lesson/lesson_viewer.hpp"
#include "ui/navigation/navigator.hpp"
#include "ui/navigation/position_counter.hpp"
#include "ui/navigation/tab_tool_columns.hpp"
#include "ui/navigation/tree_tabs.hpp"
#include "ui/presentation/drawer_overlay.hpp"
#include "ui/presentation/drawer_toggle.hpp"
#include "ui/presentation/presentation.hpp"
#include "ui/presentation/zoom_row.hpp"
#include "ui/resource_state/state_capture.hpp"
#include "ui/lesson/lesson_indexing.hpp"
#include "ui/search/lesson_item_search.hpp"
#include "ui/search/product_search.hpp"
#include "ui/update/update_offer.hpp"

#include <boost/asio/awaitable.hpp>

#include <memory>

namespace kestrova::ui {

class MainPage {
public:
    // Throws when the product tree has no node to show. Without an update client the
    // page checks for no update.
    // Without the product's index, or the lesson's, that tab's search field finds nothing.
    MainPage(toolkit::Page& page, state::ProgramState& state, update::UpdateClient* updates = nullptr,
             const ProductIndex* search = nullptr, lesson::LessonSearch* lesson_search = nullptr);
    MainPage(const MainPage&) = delete;
    MainPage& operator=(const MainPage&) = delete;

    toolkit::Page& page;
    state::ProgramState& state;

    // The regions, in the page's order.
    PageLayout frame;
    RightToolColumn tools;
    TabToolColumns tool_columns;
    TreeTabs tree_tabs;
    ContentViews views;
    ZoomRow zoom_row;
    Dialogs dialogs;
    UpdateOffer update_offer;
    DrawingControls drawing;
    PinnedDrawings pinned_drawings;
    DrawerToggle drawer_toggle;
    Header header;
    KeyboardUse keyboard;

    // What acts across the regions.
    StateCapture capture;
    PositionCounter counter;
    Presentation presentation;
    DrawerOverlay drawer_overlay;
    Bookmarks bookmarks;
    LessonViewer lesson_viewer;
    LessonArchiveDialogs lesson_archives;
    Navigator navigator;
    ProductSearch product_search;
    LessonEditing lesson_editing;
    LessonPlayback lesson_playback;
    LessonIndexing lesson_indexing;
    LessonItemSearch lesson_search;
};

// Builds the whole page and shows the product tree's current node; the page keeps
// the parts for as long as it lives. Throws when the product tree has no node to show.
std::shared_ptr<MainPage> build_main_page(toolkit::Page& page, state::ProgramState& state,
                                          update::UpdateClient* updates = nullptr,
                                          const ProductIndex* search = nullptr,
                                          lesson::LessonSearch* lesson_search = nullptr);

// The builder of "/".
boost::asio::awaitable<void> start_ui(toolkit::Page& page, state::ProgramState& state, update::UpdateClient* updates,
                                      const ProductIndex* search = nullptr,
                                      lesson::LessonSearch* lesson_search = nullptr);

}  // namespace kestrova::ui
