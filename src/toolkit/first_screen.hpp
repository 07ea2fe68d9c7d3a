#pragma once
// A page's first screen as its client showed it once settled, kept so that the next
// load of the same initial data paints it from the HTML alone, before the scripts
// have run; the client's mount then puts the live page in its place.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <utility>

namespace kestrova::toolkit {

struct FirstScreen {
    std::string markup;      // the inner HTML of the client's root element
    std::string body_class;  // <body>'s attributes as they were then
    std::string body_style;
    int width = 0;  // the viewport it was laid out for, in CSS pixels
    int height = 0;
};

// What a page's initial data is, whatever the page's own id: two loads with the
// same key mount the same elements.
std::size_t first_screen_key(std::string_view data_json, std::string_view page_id);

// The last first screens of a few different initial data, the oldest dropped first.
class FirstScreens {
public:
    static constexpr std::size_t kept_at_most = 4;
    static constexpr std::size_t largest_markup = 4 * 1024 * 1024;

    // False (and nothing kept) when the screen is too large or has no size.
    bool keep(std::size_t key, FirstScreen screen);
    [[nodiscard]] const FirstScreen* find(std::size_t key) const;

private:
    std::deque<std::pair<std::size_t, FirstScreen>> kept_;
};

// The page template's {{BODY_ATTRIBUTES}}, {{APP_ATTRIBUTES}} and {{FIRST_SCREEN}}.
// With a kept screen: <body>'s attributes and the screen, shown only in a viewport
// of the size it was laid out for (else the page paints as it would without it).
// Without one: the root element asks its client for the screen once it has settled.
struct FirstScreenHtml {
    std::string body_attributes;
    std::string app_attributes;
    std::string first_screen;
};
FirstScreenHtml first_screen_html(const FirstScreen* kept);

}  // namespace kestrova::toolkit
