/*
 * Puts the main page together from its parts and keeps them alive as long as the page itself.
 * start_ui calls build_main_page, whose MainPage constructor first readies the user's trees and
 * the page's look through prepared_layout and then builds the parts, later ones taking earlier
 * ones. With the parts standing, the product tree's current node is shown, and a lesson left in
 * playback may take over. The parts work on the one program state passed in, which is not rebuilt
 * with the page.
 */
#include "ui/main_page/main_page.hpp"

#include "ui/bookmarks/bookmarks.hpp"
#include "ui/main_page/screen_fit_css.hpp"
#include "ui/shared/body_backdrop.hpp"
#include "ui/shared/user_trees.hpp"

namespace kestrova::ui {
namespace {

// Editor paragraphs get their spacing; the page client's root fills the window.
constexpr const char* add_css = ".q-editor p { padding-bottom: 10px; } #app { width: 100%; height: 100%; }";

void style_page(toolkit::Page& page, const models::Colors& colors) {
    page.add_css(add_css);
    page.add_css(screen_fit_css);
    // These are the colour names Quasar's components refer to, so a button with color "negative"
    // takes its shade from here.
    page.colors({{"primary", colors.primary},
                 {"secondary", colors.secondary},
                 {"accent", colors.accent},
                 {"dark", colors.dark},
                 {"positive", colors.positive},
                 {"negative", colors.negative},
                 {"info", colors.info},
                 {"warning", colors.warning}});
    page.body_style(body_layout_style);
    page.body_style(body_backdrop_style(colors));
}

// Before any part: the page's title and look, the user's trees as their files hold
// them now (naming those that did not load) with the lesson folder's stray files
// removed, and the marks as the list has them.
PageLayout prepared_layout(toolkit::Page& page, state::ProgramState& state) {
    page.title(state.run.main_title);
    // The trees are loaded while this call's arguments are evaluated, so the clean-up starts with
    // the result of the load. The notice about set-aside files and the aligning of the marks
    // depend on that load too and must stay after it.
    lesson::clean_up_after_reload(load_user_trees(state), *state.documents.lesson.data,
                                  {state.run.program_directory, state.run.user_directory});
    show_set_aside_files(page, state.flags);
    align_marks_with_bookmarks(state.documents);
    style_page(page, state.documents.product.color());
    return PageLayout::build(page);
}

}  // namespace

// Members are initialised in the order the class declares them, whatever the order written here.
// frame comes before the other parts because prepared_layout loads the trees they read.
// Destruction runs the other way, so a part goes before those it holds by reference.
MainPage::MainPage(toolkit::Page& page_, state::ProgramState& state_, update::UpdateClient* updates,
                   const ProductIndex* search, lesson::LessonSearch* lesson_search_)
    : page(page_), state(state_), frame(prepared_layout(page_, state_)), tools(RightToolColumn::build(frame.layout)),
      tool_columns(TabToolColumns::build(frame.content)),
      tree_tabs(frame.layout, state_.documents, tool_columns.product), views(ContentViews::build(frame.content)),
      zoom_row(frame.content, views), dialogs(frame.content, state_.run, state_.documents),
      update_offer(page_, state_.run, state_.documents, frame.content, updates), drawing(frame.content, tools, views),
      pinned_drawings(page_, state_.run, drawing),
      drawer_toggle(DrawerToggle::build(frame.content)), header(frame.layout, state_.run.main_title, dialogs),
      keyboard(page_, frame.layout, header, tree_tabs),
      capture(page_, state_.run, state_.documents, state_.flags, views), counter(tools, tree_tabs, state_.documents),
      presentation(page_, state_.run, state_.documents, state_.flags,
                   {header, tree_tabs, tool_columns, drawer_toggle, views}, tools),
      drawer_overlay(page_, state_.documents, tree_tabs),
      bookmarks(page_, state_.run, state_.documents, tree_tabs, tools, tool_columns),
      lesson_viewer(page_, state_.run, state_.documents, {tree_tabs, views, header, counter, capture}),
      lesson_archives(page_, state_, frame.content, tool_columns.lesson, tree_tabs),
      navigator(page_, state_.run, state_.documents, state_.flags,
                {tree_tabs, tool_columns, tools, views, header, counter, capture, lesson_viewer}),
      product_search(page_, state_.documents, search, tool_columns.product, tree_tabs, navigator),
      lesson_editing(page_, frame.content, state_.run, state_.documents, state_.flags,
                     {tool_columns, tree_tabs, dialogs, lesson_viewer}),
      lesson_playback(page_, state_.documents, state_.flags,
                      {tool_columns, tree_tabs, counter, navigator, lesson_viewer, lesson_editing}),
      lesson_indexing(lesson_search_, state_.documents, lesson_editing, lesson_viewer, lesson_archives),
      lesson_search(page_, state_.documents, lesson_search_, tool_columns.lesson, tree_tabs, lesson_viewer) {}

std::shared_ptr<MainPage> build_main_page(toolkit::Page& page, state::ProgramState& state,
                                          update::UpdateClient* updates, const ProductIndex* search,
                                          lesson::LessonSearch* lesson_search) {
    auto main_page = std::make_shared<MainPage>(page, state, updates, search, lesson_search);
    // A new page shows the product tab, whichever tab the last one was left on.
    state.flags.current_tab = "t";
    main_page->navigator.show_product_node(state.documents.product_tree.cur_id);
    // Must come after the product node is shown and the tab is reset: resume can move the page to
    // the lesson tab, and either step done later would undo that.
    main_page->lesson_playback.resume();
    // The handlers of the elements hold their parts by reference: the parts go
    // when the page goes, with its bindings.
    page.bind([main_page] { return toolkit::Json(); }, [](const toolkit::Json&) {});
    return main_page;
}

boost::asio::awaitable<void> start_ui(toolkit::Page& page, state::ProgramState& state, update::UpdateClient* updates,
                                      const ProductIndex* search, lesson::LessonSearch* lesson_search) {
    // The returned pointer is dropped here; the copy held by the page's binding keeps the parts
    // alive. Nothing is awaited, but as a coroutine this body runs only once awaited, so a throw
    // from building reaches the awaiting caller.
    build_main_page(page, state, updates, search, lesson_search);
    co_return;
}

}  // namespace kestrova::ui
