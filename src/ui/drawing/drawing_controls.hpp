#pragma once
// The drawing controls: the paint button of the right tool column, which shows the
// drawing layer and the colour panel, and the colour panel itself (pass-through,
// width, colours, eraser, background, clear, pin, undo and redo). The pen starts anew with
// every page. It draws over a resource page, a lesson picture, a paused lesson video,
// and over the empty area as a blank board.
#include "toolkit/element.hpp"
#include "toolkit/page.hpp"
#include "ui/content/content_views.hpp"
#include "ui/drawing/pen.hpp"
#include "ui/drawing/pin_button.hpp"
#include "ui/layout/right_tool_column.hpp"

#include <array>
#include <optional>
#include <string>

namespace kestrova::ui {

// A button of the panel that picks a colour, or the eraser.
struct PickButton {
    toolkit::Element& button;
    const char* value;
};

struct ColorPanel {
    toolkit::Element& panel;
    toolkit::Element& pointer_button;
    toolkit::Element& width_knob;
    toolkit::Element& color_button;
    toolkit::Element& color_picker;
    std::array<PickButton, 6> pick_buttons;  // black, red, green, blue, white, the eraser
    toolkit::Element& background_button;
    toolkit::Element& clear_button;
    PinControls pin;
    toolkit::Element& undo_button;  // "drawing_undo"
    toolkit::Element& redo_button;  // "drawing_redo"
};

class DrawingControls : public ColorPanel {
public:
    DrawingControls(toolkit::Element& content, const RightToolColumn& tools, const ContentViews& views);
    DrawingControls(const DrawingControls&) = delete;
    DrawingControls& operator=(const DrawingControls&) = delete;

    // A colour (a CSS colour text) or "eraser"; anything else is ignored.
    void pick(const std::string& value);
    // The width knob's value.
    void set_width(int value);
    // The paint button: the layer and the colour panel on or off.
    void toggle_overlay();
    // The white background of the canvas on or off.
    void toggle_background();
    // Pointer input through the canvas to the resource page, or caught by it again.
    void toggle_pointer_through();
    // Every pixel of the drawing becomes transparent.
    void clear_drawing();
    // The layer and the colour panel hidden, the paint button in its off look; the
    // drawing stays in the canvas.
    void hide_overlay();
    // Whether a kept drawing is shown for what is shown: the layer then stays, without
    // the sheet while the pen is off.
    void show_pinned(bool shown);

    // Whose drawing a drawing over what is shown now would be; none where the pen does
    // not draw (what is shown, and when it changes: ContentViews::shown).
    [[nodiscard]] std::optional<DrawingOwner> owner() const;
    // The pen draws over what is shown now: it has an owner and is no playing video.
    [[nodiscard]] bool can_draw() const;

    [[nodiscard]] const Pen& pen() const { return pen_; }
    [[nodiscard]] bool background_on() const { return background_on_; }
    [[nodiscard]] bool pointer_through() const { return pointer_through_; }
    [[nodiscard]] bool pen_on() const { return pen_on_; }
    [[nodiscard]] ShownContent& shown() const { return shown_; }

private:
    // The layer, the sheet, their pointer input and the white background as the
    // flags have them.
    void show_layer();

    toolkit::Page& page_;
    toolkit::Element& paint_button_;
    const DrawingLayer& layer_;
    ShownContent& shown_;
    bool video_playing_ = false;
    Pen pen_;
    bool pen_on_ = false;           // the overlay with the sheet and the panel is on
    bool pinned_shown_ = false;     // a kept drawing is shown under the sheet
    bool background_on_ = false;    // the canvas has its white background
    bool pointer_through_ = false;  // pointer input passes through to the resource
};

}  // namespace kestrova::ui
