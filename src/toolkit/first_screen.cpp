#include "toolkit/first_screen.hpp"

#include "toolkit/page_html.hpp"

#include <algorithm>
#include <cctype>
#include <functional>

namespace kestrova::toolkit {

std::size_t first_screen_key(std::string_view data_json, std::string_view page_id) {
    // The page's id is in its data (its own and in addresses made for it); it is
    // left out piece by piece, so the text is never copied whole.
    std::size_t key = std::hash<std::string_view>{}(std::string_view());
    const auto mix = [&key](std::string_view piece) {
        key ^= std::hash<std::string_view>{}(piece) + 0x9e3779b97f4a7c15ull + (key << 6) + (key >> 2);
    };
    std::size_t at = 0;
    while (!page_id.empty()) {
        const auto found = data_json.find(page_id, at);
        if (found == std::string_view::npos) break;
        mix(data_json.substr(at, found - at));
        at = found + page_id.size();
    }
    mix(data_json.substr(at));
    return key;
}

bool FirstScreens::keep(std::size_t key, FirstScreen screen) {
    if (screen.markup.empty() || screen.markup.size() > largest_markup || screen.width <= 0 || screen.height <= 0)
        return false;
    // The client sends its rendered elements without scripts; one that holds a
    // script did not come from it and is not put into later pages.
    std::string lower(screen.markup.size(), ' ');
    std::transform(screen.markup.begin(), screen.markup.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.find("<script") != std::string::npos) return false;
    std::erase_if(kept_, [key](const auto& entry) { return entry.first == key; });
    if (kept_.size() >= kept_at_most) kept_.pop_front();
    kept_.emplace_back(key, std::move(screen));
    return true;
}

const FirstScreen* FirstScreens::find(std::size_t key) const {
    const auto found = std::find_if(kept_.begin(), kept_.end(), [key](const auto& entry) { return entry.first == key; });
    return found != kept_.end() ? &found->second : nullptr;
}

FirstScreenHtml first_screen_html(const FirstScreen* kept) {
    if (kept == nullptr) return {"", " data-keep-first-screen", ""};
    FirstScreenHtml html;
    html.body_attributes = " class=\"" + html_escape(kept->body_class) + "\" style=\"" + html_escape(kept->body_style) + "\"";
    const auto width = std::to_string(kept->width);
    const auto height = std::to_string(kept->height);
    // Laid out for another size it would show a layout that the mount then changes.
    html.first_screen = "<style>.page-first-screen { display: contents; } @media not all and (width: " + width +
                        "px) and (height: " + height + "px) { .page-first-screen { display: none; } }</style>" +
                        "<div class=\"page-first-screen\">" + kept->markup + "</div>";
    return html;
}

}  // namespace kestrova::toolkit
