#pragma once
// The views of the central area, one shown at a time: the folder's card grid, the
// frame holder with the resource page (and the drawing layer over it), the video and
// audio players, the picture and the text editor.
#include "toolkit/element.hpp"
#include "ui/content/drawing_layer.hpp"
#include "ui/content/shown_content.hpp"

#include <memory>
#include <string>

namespace kestrova::ui {

struct ContentViews {
    static ContentViews build(toolkit::Element& content);

    toolkit::Element& cards;
    toolkit::Element& frame_holder;
    DrawingLayer drawing_layer;
    toolkit::Element& video;    // "video_view"
    toolkit::Element& audio;    // "audio_view"
    toolkit::Element& picture;  // "image_view"
    toolkit::Element& picture_full_screen_button;
    toolkit::Element& editor;
    // What the views show: whoever shows something in them says what it is.
    std::unique_ptr<ShownContent> shown;

    // Hides the cards, the players, the picture and the editor, and pauses the players.
    void hide_media_and_cards() const;
    // Shows a resource page in a new frame, opened at "#/" + id, and scales it.
    void show_frame(const std::string& address, const std::string& id) const;
    // Hides the frame holder too and shows the empty card grid.
    void show_empty_cards() const;
    // Empties the frame holder and sends that at once, so the page being left is gone
    // before the next one loads.
    void empty_frame() const;
    // Whether the frame holder holds the resource frame the server put there.
    [[nodiscard]] bool frame_in_page() const;
};

// Scales the resource frame again to the space it now has.
void rescale_frame(toolkit::Page& page);

}  // namespace kestrova::ui
