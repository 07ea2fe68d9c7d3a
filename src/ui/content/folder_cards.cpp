/*
 * Builds the cards of a folder's grid on one shared button shell. A child without a url gets an
 * icon over its label; a child with one gets a picture, whose address is worked out from the
 * page's own, and the icon of its type stands in when that picture fails to load. Either way the
 * card itself is returned, so one click handler on it covers picture, icon and label.
 */
#include "ui/content/folder_cards.hpp"

#include "models/tree_lookup.hpp"

#include <array>
#include <utility>

namespace kestrova::ui {
namespace {

// A type without a row here, "folder" among them, falls through to the icon at the end of
// type_icon. The array's size is written out, so it must grow with a new row.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> icons_by_type = {{
    {"lesson", "list_alt"},
    {"table", "table_chart"},
    {"model", "extension"},
    {"obj3d", "3d_rotation"},
    {"compendium", "import_contacts"},
}};

toolkit::Element& add_icon(toolkit::Element& parent, std::string_view icon) {
    return parent.add("q-icon").props({{"name", std::string(icon)}, {"color", "white"}, {"size", "8rem"}});
}

// A button, so that Tab reaches the card and Enter and Space press it as a click does;
// the button's own border, padding and font are taken off.
toolkit::Element& add_card(toolkit::Element& grid) {
    return grid.add("q-card")
        .props({{"tag", "button"}, {"type", "button"}})
        .classes("bg-primary column no-wrap justify-center cursor-pointer")
        .style("width: 360px; height: 320px; border: 0; padding: 0; font: inherit; color: inherit");
}

void add_label(toolkit::Element& card, const std::string& label, bool large) {
    auto& text =
        card.add("q-card-section").classes("q-pa-none text-center").add("div").classes("text-white text-center");
    text.text(label);
    if (large) {
        // Quasar's line clamps stop at three lines.
        text.style(
            "font-size: 1.5rem; display: -webkit-box; -webkit-box-orient: vertical; "
            "-webkit-line-clamp: 4; overflow: hidden");
    } else {
        text.classes("ellipsis-2-lines").style("font-size: 1.125rem");
    }
}

}  // namespace

std::string thumbnail_address(std::string address) {
    constexpr std::string_view page = ".html";
    constexpr std::string_view picture = ".jpg";
    // The search resumes just past the inserted ".jpg": in "/a.html/b.html" the first match is at
    // 2, the search goes on at 6 and finds the second at 8. An address without ".html" comes back
    // unchanged.
    for (std::size_t at = address.find(page); at != std::string::npos; at = address.find(page, at + picture.size()))
        address.replace(at, page.size(), picture);
    return address;
}

std::string_view type_icon(std::string_view type) {
    for (const auto& [known, icon] : icons_by_type)
        if (known == type) return icon;
    return "folder_open";
}

toolkit::Element& add_icon_card(toolkit::Element& grid, std::string_view icon, const std::string& label,
                                bool large_label) {
    auto& card = add_card(grid);
    add_icon(card, icon).classes("self-center");
    add_label(card, label, large_label);
    return card;
}

toolkit::Element& add_folder_card(toolkit::Element& grid, const models::Mapping& child,
                                  std::string_view server_address) {
    const std::string url = models::node_text(child, "url");
    const std::string type = models::node_text(child, "type");
    const std::string label = models::node_text(child, "label");
    // Only a child without a url can get the large label, and only when its type is exactly
    // "folder"; a "lesson" without a url gets "list_alt" and the two-line label.
    if (url.empty()) return add_icon_card(grid, type_icon(type), label, type == "folder");
    return add_resource_card(grid, url, type, label, server_address);
}

toolkit::Element& add_resource_card(toolkit::Element& grid, const std::string& url, std::string_view type,
                                    const std::string& label, std::string_view server_address) {
    // At the ratio 1.6, that of 1280 × 800, a picture 360px wide is 225px high and leaves 95px of
    // the card's 320px for the label, so the label takes the small form.
    auto& card = add_card(grid);
    // The picture keeps the page's proportions, also while it loads or fails.
    auto& picture =
        card.add("q-img")
            .classes("full-width")
            .props({{"src", thumbnail_address(std::string(server_address) + url)}, {"ratio", 1.6}, {"alt", label}});
    // A missing thumbnail shows the type's icon instead of a broken picture.
    auto& missing = picture.add("div").slot("error").classes("absolute-full flex flex-center bg-primary");
    add_icon(missing, type_icon(type));
    add_label(card, label, false);
    return card;
}

}  // namespace kestrova::ui
