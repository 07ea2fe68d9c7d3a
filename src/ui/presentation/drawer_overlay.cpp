/*
 * Listens to selections in the three trees and runs the page script that closes the drawer when
 * the chosen node is something to look at. Product and bookmark nodes need a url for that, lesson
 * nodes must not be folders. The handlers refer to this object and the documents, so both must
 * outlive them.
 */
#include "ui/presentation/drawer_overlay.hpp"

#include "models/tree_lookup.hpp"
#include "ui/shared/page_scripts.hpp"

#include <string>

namespace kestrova::ui {
namespace {

// The node a selection names; a null selection (the selected node clicked again)
// names the tree's current node.
const models::Mapping* chosen_node(const toolkit::Json& selected, const models::BaseData& tree) {
    if (selected.is_string()) return models::find_node(*tree.data, selected.get<std::string>());
    if (tree.cur_id.is_text()) return models::find_node(*tree.data, tree.cur_id.as_text());
    return nullptr;
}

// A null node takes the empty value and so has no page, which keeps the drawer open.
bool has_page(const models::Mapping* node) {
    const models::Value url = node ? node->get("url") : models::Value();
    return url.is_text() && !url.as_text().empty();
}

// A node with no type, or one that is not text, still counts as an item.
bool is_shown_item(const models::Mapping* node) {
    const models::Value type = node ? node->get("type") : models::Value();
    return node && !(type.is_text() && type.as_text() == "folder");
}

}  // namespace

DrawerOverlay::DrawerOverlay(toolkit::Page& page, const state::Documents& documents, const TreeTabs& tree_tabs)
    : page_(page) {
    // Bookmarks are product nodes: their ids are the product tree's.
    for (toolkit::Element* tree : {&tree_tabs.product_tree, &tree_tabs.bookmark_tree})
        tree->on("update:selected", [this, &documents](toolkit::EventArgs event) {
            if (has_page(chosen_node(event.value(), documents.product_tree)))
                page_.run_js(std::string(scripts::close_drawer_over_page_js));
        });
    tree_tabs.lesson_tree.on("update:selected", [this, &documents](toolkit::EventArgs event) {
        if (is_shown_item(chosen_node(event.value(), documents.lesson)))
            page_.run_js(std::string(scripts::close_drawer_over_page_js));
    });
}

}  // namespace kestrova::ui
