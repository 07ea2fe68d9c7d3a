/*
 * Builds the central column of the page and switches what it shows. The views are created once,
 * side by side in one area, and from then on a switch mostly toggles their visibility, while the
 * frame holder and the cards are also emptied and refilled. Both show methods first hide the cards
 * and media, then set the frame holder themselves and run the script for the players.
 */
#include "ui/content/content_views.hpp"

#include "toolkit/page.hpp"
#include "ui/shared/page_scripts.hpp"

namespace kestrova::ui {
namespace {

// Five groups: marks, alignment, the size menu, blocks, the rule.
toolkit::Json editor_toolbar() {
    toolkit::Json sizes = toolkit::Json::array();
    for (int i = 1; i <= 7; ++i) sizes.push_back("size-" + std::to_string(i));
    const toolkit::Json size_menu = {{"label", "Размер"}, {"icon", "format_size"}, {"fixedLabel", true},
                                     {"fixedIcon", true}, {"list", "no-icons"},    {"options", std::move(sizes)}};
    // One-item groups are spelled with Json::array because a braced list of one element can be
    // read as that element itself, which would leave a bare object or string where the toolbar
    // needs a list.
    return toolkit::Json::array({
        {"bold", "italic", "strike", "underline", "subscript", "superscript"},
        {"left", "center", "right", "justify"},
        toolkit::Json::array({size_menu}),
        {"quote", "unordered", "ordered"},
        toolkit::Json::array({"hr"}),
    });
}

toolkit::Element& add_hidden(toolkit::Element& element) {
    element.visible(false);
    return element;
}

// Hiding a video or audio element does not stop its playback, so a switch of view needs this as
// well.
void pause_players(toolkit::Page& page) { page.run_js(std::string(scripts::pause_players_js)); }

}  // namespace

ContentViews ContentViews::build(toolkit::Element& content) {
    auto& area = content.add("div").classes("full-width column no-wrap items-center justify-center");
    auto& cards = area.add("content").classes("row items-center justify-center q-ma-none q-pa-none").style("gap: 12px");
    auto& frame_holder = area.add("div").classes("q-ma-none q-pa-none");
    DrawingLayer drawing_layer = DrawingLayer::build(area);
    auto& video = add_hidden(area.add("video").props({{"id", "video_view"}, {"controls", true}}).classes("shadow-8"));
    auto& audio = add_hidden(area.add("audio").props({{"id", "audio_view"}, {"controls", true}}).style("width: 800px"));

    // A picture zoomed past the space scrolls inside its own area; its caption strip
    // keeps to the area's bottom and the full-screen button to its right.
    auto& picture_area = area.add("div").classes("picture-area");
    auto& picture = picture_area.add("q-img").props({{"id", "image_view"}}).style("width: 800px");
    auto& caption = picture.add("div").classes("picture-caption text-center").style("font-size: 1.125rem");
    auto& picture_full_screen =
        caption.add("q-btn")
            .props({{"flat", true}, {"round", true}, {"icon", "fullscreen"}, {"color", "white"}, {"size", "sm"}})
            .style("margin: 4px");
    picture.visible(false).made_at_first_show();

    auto& editor = add_hidden(area.add("q-editor")
                                  .props({{"modelValue", ""},
                                          {"placeholder", "Напишите что-нибудь"},
                                          {"toolbar", editor_toolbar()},
                                          {"contentStyle", {{"fontSize", "1.5rem"}, {"padding", "1.5rem"}}}})
                                  .classes("note-editor shadow-12")
                                  .style("width: 980px; max-width: 100%"))
                        .made_at_first_show();
    // The values are matched by position, so their order must follow the fields of ContentViews;
    // swapping two elements could still compile.
    return {cards,   frame_holder,        drawing_layer, video, audio,
            picture, picture_full_screen, editor,        std::make_unique<ShownContent>()};
}

// The frame holder is left out on purpose: each caller decides whether it is shown. The editor is
// hidden here too.
void ContentViews::hide_media_and_cards() const {
    for (toolkit::Element* view : {&cards, &picture, &video, &audio, &editor}) view->visible(false);
}

// The id goes into the address as a fragment: "res/index.html" with id "7" loads
// "res/index.html#/7".
void ContentViews::show_frame(const std::string& address, const std::string& id) const {
    hide_media_and_cards();
    toolkit::Page& page = frame_holder.page();
    pause_players(page);
    frame_holder.visible(true);
    // A new frame each time: changing the source of the old one would add an entry
    // to the window's history for every resource shown.
    frame_holder.clear();
    frame_holder.add("iframe")
        .props({{"src", address + "#/" + id},
                {"frameborder", "0"},
                {"scrolling", "no"},
                {"width", "1280"},
                {"height", "800"},
                {"id", "center_iframe"},
                {"referrerpolicy", "strict-origin-when-cross-origin"}})
        .style("position:absolute;");
    // Comes after the iframe is added, since the frame starts at a fixed 1280 by 800.
    rescale_frame(page);
}

// The old frame is only hidden, not removed, so frame_in_page() can still be true afterwards. The
// caller gets an empty, visible card area to fill.
void ContentViews::show_empty_cards() const {
    hide_media_and_cards();
    frame_holder.visible(false);
    pause_players(frame_holder.page());
    cards.clear();
    cards.visible(true);
}

void ContentViews::empty_frame() const {
    frame_holder.clear();
    frame_holder.update();
}

// Reads the server's element tree, direct children only, and ignores visibility. The id must stay
// the same as the one show_frame() sets.
bool ContentViews::frame_in_page() const {
    for (const toolkit::Element* child : frame_holder.children())
        if (child->tag() == "iframe" && child->prop("id") == "center_iframe") return true;
    return false;
}

void rescale_frame(toolkit::Page& page) { page.run_js(std::string(scripts::resize_js)); }

}  // namespace kestrova::ui
