/*
 * Builds the header and keeps its two titles in step with the node shown. show_titles_of finds the
 * node and its parent in the tree and hands their labels to show_titles, while show_main_title
 * returns to the starting state. The elements are created in the base class's initialiser, so the
 * constructor body can already use them.
 */
#include "ui/layout/header.hpp"

#include "models/tree_lookup.hpp"

namespace kestrova::ui {
namespace {

HeaderElements build_header(toolkit::Element& layout, const std::string& main_title) {
    auto& header = layout.add("q-header").props({{"elevated", true}}).classes("bg-primary text-white");
    auto& row =
        header.add("div").classes("row items-center justify-between no-wrap q-pl-md q-pr-none").style("height: 96px");
    // The icon route serves the product's icon, or the program's own.
    row.add("img").props({{"src", "/favicon.ico"}, {"alt", ""}}).style("width: 56px");
    auto& titles = row.add("div").classes("column no-wrap items-center");
    auto& parent_title = titles.add("div").classes("text-center").style("font-size: 1.25rem");
    auto& current_title =
        titles.add("div").classes("text-bold text-center").style("font-size: 1.5rem").text(main_title);
    auto& about = row.add("q-btn").props(
        {{"flat", true}, {"round", true}, {"icon", "info"}, {"color", "white"}, {"size", "1.25rem"}});
    return {header, parent_title, current_title, about};
}

}  // namespace

Header::Header(toolkit::Element& layout, const std::string& main_title, Dialogs& dialogs)
    : HeaderElements(build_header(layout, main_title)), main_title_(main_title) {
    // Captured by reference: dialogs must outlive this handler.
    about_button.on("click", [&dialogs](toolkit::EventArgs) { return dialogs.show_about(); });
    parent_title.visible(false);
}

void Header::show_main_title() {
    titles_ = {};
    parent_title.text("");
    parent_title.visible(false);
    current_title.text(main_title_);
}

void Header::show_titles(const models::Value& parent_label, const models::Value& label) {
    // Stored as given, so the current title kept here can be null while the lower line still shows
    // the previous node's label.
    titles_ = {parent_label, label};
    const std::string parent = parent_label.is_text() ? std::string(parent_label.as_text()) : std::string();
    parent_title.text(parent);
    parent_title.visible(!parent.empty());
    if (label.is_text()) current_title.text(std::string(label.as_text()));
}

// An id that is not in the tree gives two null labels: the upper title is hidden and the lower one
// stays. A node whose parent is not found loses just the upper title.
void Header::show_titles_of(const models::Value& id, const models::BaseData& tree) {
    const models::List& nodes = *tree.data;
    const models::Mapping* node = id.is_text() ? models::find_node(nodes, id.as_text()) : nullptr;
    const models::Value parent_id = node ? node->get("parent") : models::Value();
    const models::Mapping* parent = parent_id.is_text() ? models::find_node(nodes, parent_id.as_text()) : nullptr;
    show_titles(parent ? parent->get("label") : models::Value(), node ? node->get("label") : models::Value());
}

}  // namespace kestrova::ui
