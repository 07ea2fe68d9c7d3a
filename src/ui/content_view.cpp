/*
 * Shows one node of the product tree in the central area. loadUrl settles which node is meant,
 * stores it as current, refreshes titles and address, then branches: a node with a url goes to
 * viewUrl's frame, any other to show_folder's card grid. A card's click hands the child's id to
 * selectTreeItm. The functions share the MainPage, whose state holds the tree and whose elements
 * are the views being switched.
 */
#include "ui/content_view.hpp"

#include "ui/folder_cards.hpp"
#include "ui/navigation.hpp"
#include "ui/page_scripts.hpp"
#include "ui/tree_lookup.hpp"

namespace kestrova::ui {
namespace {

void pause_players(toolkit::Page& page) { page.run_js(std::string(scripts::pause_players_js)); }

// Leaves htmlB alone: show_folder hides it itself and viewUrl shows it.
void hide_views(MainPage& ui) {
    for (toolkit::Element* view : {ui.contB, ui.imageB, ui.videoB, ui.audioB, ui.textB}) view->visible(false);
}

// A node that was not found gives null, so a title is overwritten instead of keeping the previous
// node's label.
models::Value label_of(const models::Mapping* node) { return node ? node->get("label") : models::Value(); }

void show_folder(MainPage& ui, const std::string& id) {
    hide_views(ui);
    ui.htmlB->visible(false);
    // Hiding a player does not stop its sound.
    pause_players(ui.page);
    ui.contB->clear();
    ui.contB->visible(true);
    // The drawing button's off look: red and outlined.
    ui.btn_view_paint->props({{"color", "red"}, {"outline", true}}).classes("bg-white");
    const models::Mapping* folder = find_node(*ui.state.data_tree.data, id);
    const models::Value* children = folder ? folder->find("children") : nullptr;
    // An unknown id, or a node without a list of children, ends here with the grid visible and
    // empty.
    if (!children || !children->is_list()) return;
    const std::string server = server_address(ui.state);
    for (const models::Value& child : children->list()) {
        if (!child.is_mapping()) continue;
        // The click comes after this loop is over, so the handler holds its own shared pointer to
        // the page and its own id.
        add_folder_card(*ui.contB, child.mapping(), server)
            .on("click", [ui = ui.shared_from_this(), id = child.mapping().get("id")](toolkit::EventArgs) {
                return selectTreeItm(ui, id);
            });
    }
}

}  // namespace

std::string server_address(const app::AppState& state) {
    return "http://" + state.host + ":" + std::to_string(state.port);
}

void loadUrl(MainPage& ui, models::Value id) {
    models::BaseData& tree = ui.state.data_tree;
    // Null stands for the first top-level node; in an empty tree id stays null and the folder
    // branch runs.
    if (id.is_null()) {
        const models::List& top = *tree.data;
        if (!top.empty() && top.front().is_mapping()) id = top.front().mapping().get("id");
    }
    tree.cur_id = id;
    curentNumer(ui, id);
    const std::string node_id = text_of(id);
    set_head_title(ui, id, tree);
    if (!node_id.empty()) changeRoute(ui.page, "?cur_id=" + node_id);
    const models::Mapping* node = find_node(*tree.data, node_id);
    const std::string url = node ? node_text(*node, "url") : std::string();
    if (!url.empty()) {
        viewUrl(ui, server_address(ui.state) + url, node_id);
        sel_tree(ui, id);
        sel_bookmarks_tree(ui, id);
        return;
    }
    // Only the branch above also selects in the bookmarks tree.
    show_folder(ui, node_id);
    sel_tree(ui, id);
}

void load_tree_itm(MainPage& ui, const std::string& id) {
    models::BaseData& tree = ui.state.data_tree;
    tree.name_cur = label_of(find_node(*tree.data, id));
    tree.cur_id = models::Value(id);
    loadUrl(ui, models::Value(id));
}

bool viewUrl(MainPage& ui, const std::string& address, const std::string& id) {
    hide_views(ui);
    pause_players(ui.page);
    ui.htmlB->visible(true);
    // A new frame each time: changing the source of the old one would add an entry
    // to the window's history for every resource shown.
    ui.htmlB->clear();
    ui.htmlB->add("iframe")
        .props({{"src", address + "#/" + id},
                {"frameborder", "0"},
                {"scrolling", "no"},
                {"width", "1280"},
                {"height", "800"},
                {"id", "center_iframe"},
                {"referrerpolicy", "strict-origin-when-cross-origin"}})
        .style("position:absolute;");
    // Runs after the frame is added, because the script scales that element from its fixed 1280 by
    // 800.
    ui.page.run_js(std::string(resizeJS()));
    return true;
}

// An id that is not text clears both titles; a node without a parent clears only the parent's.
void set_head_title(MainPage& ui, const models::Value& id, const models::BaseData& tree) {
    // The parent is the one the node names, as the tree's parent map has it.
    const models::Mapping* node = id.is_text() ? find_node(*tree.data, id.as_text()) : nullptr;
    const models::Value parent_id = node ? node->get("parent") : models::Value();
    const models::Mapping* parent = parent_id.is_text() ? find_node(*tree.data, parent_id.as_text()) : nullptr;
    ui.state.data_app.name_par = label_of(parent);
    ui.state.data_app.name_cur = label_of(node);
}

void changeRoute(toolkit::Page& page, std::string_view text) {
    // Dumping as JSON quotes and escapes the text into a script literal, and invalid UTF-8 is
    // replaced instead of throwing.
    page.run_js("(" + std::string(scripts::change_route_js) + ")(" + toolkit::Json(std::string(text)).dump(-1, ' ', false, toolkit::Json::error_handler_t::replace) + ")");
}

std::string_view resizeJS() { return scripts::resize_js; }

}  // namespace kestrova::ui
