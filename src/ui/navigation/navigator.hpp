#pragma once
// Moving through the trees of the left drawer: the tree views' selections, the tab
// bar, the folder cards and the previous, next and up buttons. The navigator makes a
// node current and shows it in the content views, with the header's titles, the
// position counter and the page's address kept up with it.
//
// Every move goes the same way: capture the state of the page being left, make the
// new node current and load it, then arrange the restore of its state.
#include "models/value.hpp"
#include "state/documents.hpp"
#include "state/program_flags.hpp"
#include "state/run_settings.hpp"
#include "toolkit/page.hpp"
#include "ui/content/content_views.hpp"
#include "ui/layout/header.hpp"
#include "ui/layout/right_tool_column.hpp"
#include "ui/navigation/lesson_items.hpp"
#include "ui/navigation/position_counter.hpp"
#include "ui/navigation/tab_tool_columns.hpp"
#include "ui/navigation/tree_tabs.hpp"
#include "ui/resource_state/state_capture.hpp"

#include <boost/asio/awaitable.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::ui {

// The parts the navigator works with.
struct NavigatedParts {
    const TreeTabs& tree_tabs;
    const TabToolColumns& tool_columns;
    const RightToolColumn& tools;
    const ContentViews& views;
    Header& header;
    PositionCounter& counter;
    StateCapture& capture;
    LessonItems& lesson_items;
};

class Navigator {
public:
    Navigator(toolkit::Page& page, const state::RunSettings& run, state::Documents& documents,
              state::ProgramFlags& flags, const NavigatedParts& parts);
    Navigator(const Navigator&) = delete;
    Navigator& operator=(const Navigator&) = delete;

    // Makes the node (null: the first top-level node) the product tree's current node
    // and shows it.
    void show_product_node(models::Value id);
    // Sets the product tree's current node and its label, then shows it.
    void open_product_node(const std::string& id);

    // Select the node in one tree view and open its parent there, without raising the
    // view's selection event. A null id, or one the view lacks, shows no selection.
    void select_in_product_tree(const models::Value& id);
    void select_in_bookmarks(const models::Value& id);
    void select_in_lesson_tree(const models::Value& id);

    // Empties the resource frame and sends that at once, so the page being left is gone
    // before the next one loads; a restore still waiting for it goes too.
    void empty_resource_frame();

    // The product selection handler (product tree, bookmarks, folder cards, tab switch).
    // A null id is the click on the node already selected: it is selected again and
    // nothing is reloaded.
    boost::asio::awaitable<void> select_product(models::Value id);

    // The buttons. On the bookmarks tab they first switch to the product tab and then
    // move in the product tree.
    boost::asio::awaitable<void> next();
    boost::asio::awaitable<void> previous();
    boost::asio::awaitable<void> up();
    // The first and last of the current node's siblings, as the buttons choose the tree.
    boost::asio::awaitable<void> first();
    boost::asio::awaitable<void> last();

    // Runs on every change of the tab bar's value, whoever made it: the tab's tool
    // column, the selection of its tree loaded, and the flags' current tab, written
    // only when the switch has succeeded.
    boost::asio::awaitable<void> change_tab(std::string tab);
    // Sets the tab bar as a handler does. A change made on the server raises no event
    // in the page, so the switch is started here, as a task of its own on the loop.
    void set_tab(const std::string& tab);

    // While set, next, previous, first and last on the lesson tab go where it says
    // (through the whole lesson while it is given) instead of among the siblings.
    enum class LessonMove { next, previous, first, last };
    using LessonWalk = std::function<std::optional<std::string>(const models::BaseData& lesson, LessonMove move)>;
    void walk_lesson_with(LessonWalk walk);

    // Records an address in the page's history, once per distinct address.
    void record_address(std::string_view text);

private:
    void show_folder(const std::string& id);
    bool buttons_work_on_lesson();
    void load_target(bool is_lesson, const std::string& id);
    using SiblingChoice = std::function<std::optional<std::string>(const models::BaseData&)>;
    boost::asio::awaitable<void> move_among_siblings(SiblingChoice choose, LessonMove move);
    boost::asio::awaitable<bool> show_tab(const std::string& tab);

    toolkit::Page& page_;
    const state::RunSettings& run_;
    state::Documents& documents_;
    state::ProgramFlags& flags_;
    NavigatedParts parts_;
    LessonWalk lesson_walk_;
};

}  // namespace kestrova::ui
