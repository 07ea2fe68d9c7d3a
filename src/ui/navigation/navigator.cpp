/*
 * Selections in the trees, clicks on folder cards, tab changes and the navigation buttons meet
 * here and are turned into a change of the current node and of what the page shows. Product nodes
 * are shown by this code itself, as a framed resource or as a folder's cards, while lesson items
 * are handed to parts_.lesson_items. The handlers are coroutines that first wait for the capture,
 * so the old content must stay in place until that wait is over. The tab bar's value decides which
 * tree the buttons move in, and flags_.current_tab remembers the last tab that was switched to
 * successfully.
 */
#include "ui/navigation/navigator.hpp"

#include "models/tree_lookup.hpp"
#include "models/tree_moves.hpp"
#include "toolkit/tree_view.hpp"
#include "ui/content/folder_cards.hpp"
#include "ui/navigation/node_ids.hpp"
#include "ui/shared/page_scripts.hpp"

#include <spdlog/spdlog.h>

#include <exception>
#include <utility>

namespace kestrova::ui {
namespace {

// A missing node gives an empty value, so the result of a failed lookup can be passed straight in.
models::Value label_of(const models::Mapping* node) { return node ? node->get("label") : models::Value(); }

StateTree tree_kind(bool is_lesson) { return is_lesson ? StateTree::lesson : StateTree::products; }

// The parent is looked up in `parents`, which need not be the tree that the view displays. An id
// that is not a text, or a node without a parent, expands nothing.
void select_in(toolkit::Element& view, const models::Value& id, const models::BaseData& parents) {
    toolkit::tree_select(view, json_of(id));
    const std::string parent = id.is_text() ? models::parent_of(id.as_text(), parents) : std::string();
    if (!parent.empty()) toolkit::tree_expand(view, parent);
}

// A selection that is neither a text nor null throws in node_id_of; during a tab switch,
// change_tab catches and logs that.
models::Value selection_of(const toolkit::Element& view) { return node_id_of(view.prop("selected")); }

}  // namespace

// The handlers below capture `this`, so the navigator must outlive the events of these elements.
// NavigatedParts is copied but holds references, so the parts themselves must live as long too.
Navigator::Navigator(toolkit::Page& page, const state::RunSettings& run, state::Documents& documents,
                     state::ProgramFlags& flags, const NavigatedParts& parts)
    : page_(page), run_(run), documents_(documents), flags_(flags), parts_(parts) {
    const TreeTabs& tabs = parts.tree_tabs;
    tabs.tab_bar.on("update:modelValue", [this](toolkit::EventArgs event) { return change_tab(event.text()); });
    // Both views share one handler because a bookmark's id is looked up in the product tree as
    // well.
    auto select_product_node = [this](toolkit::EventArgs event) { return select_product(node_id_of(event.value())); };
    tabs.product_tree.on("update:selected", select_product_node);
    tabs.bookmark_tree.on("update:selected", select_product_node);
    // The handler reads the member parts_, not the parameter `parts`, which may be gone by the
    // time an event arrives.
    tabs.lesson_tree.on("update:selected", [this](toolkit::EventArgs event) {
        return parts_.lesson_items.select(node_id_of(event.value()));
    });
    parts.tools.previous_button.on("click", [this](toolkit::EventArgs) { return previous(); });
    parts.tools.next_button.on("click", [this](toolkit::EventArgs) { return next(); });
    // The Home and End keys, sent by the page's key script as events of these buttons.
    parts.tools.previous_button.on("first", [this](toolkit::EventArgs) { return first(); });
    parts.tools.next_button.on("last", [this](toolkit::EventArgs) { return last(); });
    parts.tools.up_button.on("click", [this](toolkit::EventArgs) { return up(); });
}

// With a null id and an empty tree, or a first entry that is no mapping, the id stays null and is
// stored as the current one. Name_cur is not touched here; open_product_node sets it.
void Navigator::show_product_node(models::Value id) {
    models::BaseData& tree = documents_.product_tree;
    if (id.is_null()) {
        const models::List& top = *tree.data;
        if (!top.empty() && top.front().is_mapping()) id = top.front().mapping().get("id");
    }
    tree.cur_id = id;
    parts_.counter.show(id);
    const std::string node_id = models::text_of(id);
    parts_.header.show_titles_of(id, tree);
    if (!node_id.empty()) record_address("?cur_id=" + node_id);
    const models::Mapping* node = models::find_node(*tree.data, node_id);
    // A node with a url is a resource and goes into the frame. One without a url, or an id that is
    // not found, is treated as a folder.
    const std::string url = node ? models::node_text(*node, "url") : std::string();
    if (!url.empty()) {
        // The url is appended to the server address as it stands, with no separator put in
        // between.
        parts_.views.show_frame(run_.server_address() + url, node_id);
        parts_.views.shown->show({ShownView::frame, ShownTree::products, node_id});
        select_in_product_tree(id);
        select_in_bookmarks(id);
        return;
    }
    show_folder(node_id);
    select_in_product_tree(id);
}

// An unknown id is tolerated: the label becomes empty, no url is found, and show_folder ends with
// empty cards and a blank Shown.
void Navigator::open_product_node(const std::string& id) {
    models::BaseData& tree = documents_.product_tree;
    tree.name_cur = label_of(models::find_node(*tree.data, id));
    tree.cur_id = models::Value(id);
    show_product_node(models::Value(id));
}

void Navigator::show_folder(const std::string& id) {
    const ContentViews& views = parts_.views;
    views.show_empty_cards();
    // The drawing button's off look: red and outlined.
    parts_.tools.paint_button.props({{"color", "red"}, {"outline", true}}).classes("bg-white");
    const models::Mapping* folder = models::find_node(*documents_.product_tree.data, id);
    const models::Value* children = folder ? folder->find("children") : nullptr;
    // Children that are absent, not a list or an empty list all count as no cards.
    const bool has_cards = children && children->is_list() && !children->list().empty();
    // A folder without children leaves the area empty: a blank board.
    views.shown->show(has_cards ? Shown{ShownView::cards, ShownTree::products, id} : Shown{});
    if (!has_cards) return;
    const std::string server = run_.server_address();
    for (const models::Value& child : children->list()) {
        if (!child.is_mapping()) continue;
        // Each handler holds its own copy of the child's id, so a later click does not depend on
        // this loop's variables or on the child still being in the tree.
        add_folder_card(views.cards, child.mapping(), server)
            .on("click", [this, id = child.mapping().get("id")](toolkit::EventArgs) { return select_product(id); });
    }
}

void Navigator::record_address(std::string_view text) {
    page_.call_js(scripts::change_route_js, std::string(text));
}

void Navigator::select_in_product_tree(const models::Value& id) {
    select_in(parts_.tree_tabs.product_tree, id, documents_.product_tree);
}

// Parents come from the product tree, not from the bookmarks: a bookmark whose product parent is
// "f1" asks the bookmark view to expand "f1".
void Navigator::select_in_bookmarks(const models::Value& id) {
    select_in(parts_.tree_tabs.bookmark_tree, id, documents_.product_tree);
}

void Navigator::select_in_lesson_tree(const models::Value& id) {
    select_in(parts_.tree_tabs.lesson_tree, id, documents_.lesson);
}

void Navigator::empty_resource_frame() {
    parts_.views.empty_frame();
    parts_.capture.drop_pending_restore();
}

// The id is taken by value because it is used after a suspension, when a reference to the caller's
// value could dangle.
boost::asio::awaitable<void> Navigator::select_product(models::Value id) {
    co_await parts_.capture.capture(StateTree::products);
    if (id.is_null()) {
        // Each view gets back its own tree's current node, the lesson view included, so a click
        // that cleared a selection leaves no view without one.
        select_in_product_tree(documents_.product_tree.cur_id);
        select_in_bookmarks(documents_.product_tree.cur_id);
        select_in_lesson_tree(documents_.lesson.cur_id);
        co_return;
    }
    // Emptying comes after the capture, which needs the old page, and before the restore, which it
    // would otherwise drop.
    empty_resource_frame();
    open_product_node(models::text_of(id));
    parts_.capture.restore(StateTree::products);
}

// The tree the buttons work on: the lesson tree on the lesson tab (true), else the
// product tree, after switching from the bookmarks tab to the product tab.
bool Navigator::buttons_work_on_lesson() {
    const std::string tab = parts_.tree_tabs.shown_tab();
    if (tab == "l") return true;
    // The bar holds "t" at once, but change_tab is only queued, so the button's move goes on
    // without waiting for it. PositionCounter::show already sees the new tab.
    if (tab == "b") set_tab("t");
    return false;
}

void Navigator::load_target(bool is_lesson, const std::string& id) {
    parts_.capture.drop_pending_restore();
    if (is_lesson) parts_.lesson_items.load(id);
    else show_product_node(models::Value(id));
}

// Both choices are passed by value and so live in the coroutine's frame across the wait.
boost::asio::awaitable<void> Navigator::move_among_siblings(SiblingChoice choose, LessonMove move) {
    const bool is_lesson = buttons_work_on_lesson();
    models::BaseData& tree = is_lesson ? documents_.lesson : documents_.product_tree;
    // A lesson walk that is set takes precedence over `choose`, but only on the lesson tab.
    const auto target = is_lesson && lesson_walk_ ? lesson_walk_(tree, move) : choose(tree);
    // With no target nothing is captured or loaded, though a switch away from the bookmarks tab
    // has already been started.
    if (!target) co_return;
    co_await parts_.capture.capture(tree_kind(is_lesson));
    // The capture above must finish first, while the node being left is still the current one.
    models::make_current(tree, *target);
    parts_.counter.show(models::Value(*target));
    load_target(is_lesson, *target);
    parts_.capture.restore(tree_kind(is_lesson));
}

boost::asio::awaitable<void> Navigator::next() {
    return move_among_siblings([](const models::BaseData& tree) { return models::sibling_target(tree, +1); },
                               LessonMove::next);
}

boost::asio::awaitable<void> Navigator::previous() {
    return move_among_siblings([](const models::BaseData& tree) { return models::sibling_target(tree, -1); },
                               LessonMove::previous);
}

boost::asio::awaitable<void> Navigator::first() {
    return move_among_siblings(
        [](const models::BaseData& tree) { return models::end_sibling_target(tree, models::SiblingEnd::first); },
        LessonMove::first);
}

boost::asio::awaitable<void> Navigator::last() {
    return move_among_siblings(
        [](const models::BaseData& tree) { return models::end_sibling_target(tree, models::SiblingEnd::last); },
        LessonMove::last);
}

// The lesson walk is not consulted here: the parent is taken from the tree itself on either tab.
boost::asio::awaitable<void> Navigator::up() {
    const bool is_lesson = buttons_work_on_lesson();
    models::BaseData& tree = is_lesson ? documents_.lesson : documents_.product_tree;
    const auto parent = models::parent_target(tree);
    if (!parent) co_return;
    co_await parts_.capture.capture(tree_kind(is_lesson));
    models::make_current(tree, *parent);
    load_target(is_lesson, *parent);
    parts_.capture.restore(tree_kind(is_lesson));
}

// What the new tab shows; false for a value that is no tab.
boost::asio::awaitable<bool> Navigator::show_tab(const std::string& tab) {
    const TreeTabs& tabs = parts_.tree_tabs;
    if (tab == "t") {
        parts_.tool_columns.show_column_of(tab);
        co_await select_product(selection_of(tabs.product_tree));
    } else if (tab == "b") {
        parts_.tool_columns.show_column_of(tab);
        // Showing a resource selects it here too, bookmarked or not; only a bookmark counts.
        models::Value selected = selection_of(tabs.bookmark_tree);
        if (selected.is_text() && models::find_node(*documents_.bookmarks.data, selected.as_text()))
            co_await select_product(std::move(selected));
    } else if (tab == "l") {
        parts_.tool_columns.show_column_of(tab);
        // With nothing selected in the lesson tree the tab still counts as switched, but no item
        // is loaded.
        if (models::Value selected = selection_of(tabs.lesson_tree); !selected.is_null())
            co_await parts_.lesson_items.select(std::move(selected));
    } else {
        co_return false;
    }
    co_return true;
}

boost::asio::awaitable<void> Navigator::change_tab(std::string tab) {
    // The tab being left picks the map: the bar shows the new tab already.
    co_await parts_.capture.capture(tree_kind(flags_.current_tab == "l"));
    empty_resource_frame();
    try {
        // The flag changes only after show_tab returns true. If "t" to "l" throws, it stays "t",
        // and the next change captures into the product map again.
        if (co_await show_tab(tab)) flags_.current_tab = tab;
    } catch (const std::exception& failure) {
        spdlog::error("{}", failure.what());
    }
}

// An empty function brings back the choice among siblings, since move_among_siblings tests
// lesson_walk_ before calling it.
void Navigator::walk_lesson_with(LessonWalk walk) { lesson_walk_ = std::move(walk); }

void Navigator::set_tab(const std::string& tab) {
    // Setting the value already shown does nothing, so the tab's content is not loaded a second
    // time.
    if (parts_.tree_tabs.tab_bar.prop("modelValue") == tab) return;
    parts_.tree_tabs.tab_bar.prop("modelValue", tab);
    // The lambda copies `tab`, since the caller's string may be gone when the timer fires.
    page_.timer(0, [this, tab] { return change_tab(tab); });
}

}  // namespace kestrova::ui
