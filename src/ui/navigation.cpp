/*
 * Carries out moves in the product and lesson trees for tree clicks and the navigation buttons. A
 * button first settles which tree it works on, then finds its target; a move captures the old
 * page's state, loads the new node and arranges the restore. The coroutines take the page by
 * shared pointer, which keeps it alive while they are suspended.
 */
#include "ui/navigation.hpp"

#include "ui/content_view.hpp"
#include "ui/lesson_item_viewing.hpp"
#include "ui/position_counter.hpp"
#include "ui/sibling_lists.hpp"
#include "ui/state_capture.hpp"
#include "ui/tab_switch.hpp"
#include "ui/toolkit/tree_view.hpp"
#include "ui/tree_lookup.hpp"
#include "ui/tree_moves.hpp"

#include <stdexcept>

namespace kestrova::ui {
namespace {

// An id that is not text becomes JSON null, which the tree view takes as no selection.
toolkit::Json json_of(const models::Value& id) {
    return id.is_text() ? toolkit::Json(std::string(id.as_text())) : toolkit::Json();
}

// The parent is looked up in the given tree, which need not be the one the view displays; a node
// without a parent there expands nothing.
void select_in(toolkit::Element& view, const models::Value& id, const models::BaseData& parents) {
    toolkit::tree_select(view, json_of(id));
    const std::string parent = id.is_text() ? parent_of(id.as_text(), parents) : std::string();
    if (!parent.empty()) toolkit::tree_expand(view, parent);
}

// The tree the buttons work on: the lesson tree on the lesson tab (true), else the
// product tree, after switching from the bookmarks tab to the product tab.
bool buttons_work_on_lessons(const MainPagePtr& ui) {
    const std::string tab = shown_tab(*ui);
    if (tab == "l") return true;
    if (tab == "b") set_tab(ui, "t");
    return false;
}

void load_target(MainPage& ui, bool is_lessons, const std::string& id) {
    // A restore still waiting belongs to an earlier page and must not be applied to the one loaded
    // next.
    drop_pending_restore(ui);
    if (is_lessons) load_lesson_itm(ui, id);
    else loadUrl(ui, models::Value(id));
}

boost::asio::awaitable<void> step_among_siblings(MainPagePtr ui, int step) {
    const bool is_lessons = buttons_work_on_lessons(ui);
    models::BaseData& tree = is_lessons ? ui->state.data_lessons : ui->state.data_tree;
    // The target is chosen before the first suspension and kept by value. Without one the page
    // stays as it is, though a switch away from the bookmarks tab has already been made.
    const auto target = sibling_target(tree, step);
    if (!target) co_return;
    // Capture comes before the current node changes, while the page being left is still the
    // current one.
    co_await serialize(*ui, is_lessons);
    make_current(tree, *target);
    curentNumer(*ui, models::Value(*target));
    load_target(*ui, is_lessons, *target);
    deserialize(*ui, is_lessons);
}

}  // namespace

std::string shown_tab(const MainPage& ui) {
    const toolkit::Json tab = ui.tabs->prop("modelValue");
    return tab.is_string() ? tab.get<std::string>() : std::string();
}

models::Value node_id_of(const toolkit::Json& reported) {
    if (reported.is_null()) return {};
    if (reported.is_string()) return models::Value(reported.get<std::string>());
    throw std::invalid_argument("выбран узел с идентификатором, который не текст: " + reported.dump());
}

void curentNumer(MainPage& ui, const models::Value& id) {
    const models::BaseData& tree = shown_tab(ui) == "l" ? ui.state.data_lessons : ui.state.data_tree;
    // A null id, or a node with no position in the chosen tree, gives no position: the counter
    // text is made from that and all three buttons are disabled.
    const auto position = id.is_text() ? sibling_position(id.as_text(), tree) : std::nullopt;
    ui.state.data_ui.numer = counter_text(position);
    for (toolkit::Element* button : {ui.btn_next, ui.btn_preview, ui.btn_level_up})
        button->prop("disable", !position.has_value());
}

void sel_tree(MainPage& ui, const models::Value& id) { select_in(*ui.baseTree, id, ui.state.data_tree); }

void sel_bookmarks_tree(MainPage& ui, const models::Value& id) {
    // Parents come from the product tree, since bookmarks are selected by product node ids.
    select_in(*ui.bookMarkTree, id, ui.state.data_tree);
}

void sel_lesson_tree(MainPage& ui, const models::Value& id) { select_in(*ui.lessonsTree, id, ui.state.data_lessons); }

void empty_resource_frame(MainPage& ui) {
    ui.htmlB->clear();
    ui.htmlB->update();
    drop_pending_restore(ui);
}

boost::asio::awaitable<void> selectTreeItm(MainPagePtr ui, models::Value id) {
    // The capture also runs for a null id, before the branch that merely selects the current nodes
    // again.
    co_await serialize(*ui, false);
    if (id.is_null()) {
        sel_tree(*ui, ui->state.data_tree.cur_id);
        sel_bookmarks_tree(*ui, ui->state.data_tree.cur_id);
        sel_lesson_tree(*ui, ui->state.data_lessons.cur_id);
        co_return;
    }
    empty_resource_frame(*ui);
    load_tree_itm(*ui, text_of(id));
    deserialize(*ui, false);
}

// Not a coroutine itself: it hands its pointer on to step_among_siblings, whose frame then owns
// it.
boost::asio::awaitable<void> next_res(MainPagePtr ui) { return step_among_siblings(std::move(ui), +1); }

boost::asio::awaitable<void> prew_res(MainPagePtr ui) { return step_among_siblings(std::move(ui), -1); }

boost::asio::awaitable<void> level_up(MainPagePtr ui) {
    const bool is_lessons = buttons_work_on_lessons(ui);
    models::BaseData& tree = is_lessons ? ui->state.data_lessons : ui->state.data_tree;
    const auto parent = parent_target(tree);
    if (!parent) co_return;
    co_await serialize(*ui, is_lessons);
    make_current(tree, *parent);
    load_target(*ui, is_lessons, *parent);
    deserialize(*ui, is_lessons);
}

}  // namespace kestrova::ui
