#pragma once
// The card grid of a folder: one card per child, a thumbnail for a resource or the
// icon of its type, and the child's label. Each card is a button of the Tab order.
#include "models/value.hpp"
#include "toolkit/element.hpp"

#include <string>
#include <string_view>

namespace kestrova::ui {

// A resource page's picture lies beside it: every ".html" becomes ".jpg".
std::string thumbnail_address(std::string address);

// The Material icon that stands for a child of that type.
std::string_view type_icon(std::string_view type);

// Adds a card with a white icon over the label; a large label takes up to four lines,
// another two. The caller connects the card's click.
toolkit::Element& add_icon_card(toolkit::Element& grid, std::string_view icon, const std::string& label,
                                bool large_label);

// Adds the card of child to grid; server_address is "http://HOST:PORT". The caller
// connects the card's click.
toolkit::Element& add_folder_card(toolkit::Element& grid, const models::Mapping& child,
                                  std::string_view server_address);

// Adds the card of a resource at url, a path of the server, with its thumbnail.
toolkit::Element& add_resource_card(toolkit::Element& grid, const std::string& url, std::string_view type,
                                    const std::string& label, std::string_view server_address);

}  // namespace kestrova::ui
