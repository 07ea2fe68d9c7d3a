/*
 * Builds the central column of the page, where cards, resource frame, drawing canvas, players,
 * picture and editor sit in one container, and the zoom row that belongs to the picture. Each
 * element's address is kept in MainPage, and bindings on visibility keep dependent controls in
 * step. The paint button must exist before build_central_area, which copies its pointer, and
 * build_zoom_row must come after it, because it copies the picture's pointer.
 */
#include "ui/content_view.hpp"
#include "ui/drawing_overlay.hpp"
#include "ui/main_page_regions.hpp"
#include "ui/page_action.hpp"
#include "ui/presentation.hpp"

namespace kestrova::ui {
namespace {

// Five groups: marks, alignment, the size menu, blocks, the rule.
toolkit::Json editor_toolbar() {
    toolkit::Json sizes = toolkit::Json::array();
    for (int i = 1; i <= 7; ++i) sizes.push_back("size-" + std::to_string(i));
    const toolkit::Json size_menu = {{"label", "Размер"}, {"icon", "format_size"}, {"fixedLabel", true},
                                     {"fixedIcon", true},  {"list", "no-icons"},   {"options", std::move(sizes)}};
    // Groups of one item are spelled out as arrays, so that every entry of the toolbar is itself a
    // list.
    return toolkit::Json::array({
        {"bold", "italic", "strike", "underline", "subscript", "superscript"},
        {"left", "center", "right", "justify"},
        toolkit::Json::array({size_menu}),
        {"quote", "unordered", "ordered"},
        toolkit::Json::array({"hr"}),
    });
}

// The full-screen button sits in the caption inside the image, so it appears and disappears with
// the picture and needs no visibility handling of its own.
void build_picture(MainPage& ui, toolkit::Element& area) {
    ui.imageB = &area.add("q-img").props({{"id", "image_view"}}).style("width: 800px");
    auto& caption = ui.imageB->add("div").classes("absolute-bottom text-center").style("font-size: 1.125rem");
    caption.add("q-btn")
        .props({{"flat", true}, {"round", true}, {"icon", "fullscreen"}, {"color", "white"}, {"size", "sm"}})
        .classes("absolute-bottom-right")
        .style("margin: 4px")
        .on("click", page_action(ui.shared_from_this(), fullscreen_image));
    ui.imageB->visible(false);
}

}  // namespace

void build_central_area(MainPage& ui, toolkit::Element& content) {
    auto& area = content.add("div").classes("full-width column no-wrap items-center justify-center");

    ui.contB = &area.add("content").classes("row items-center justify-center q-ma-none q-pa-none").style("gap: 12px");
    ui.htmlB = &area.add("div").classes("q-ma-none q-pa-none");

    // Absolute positioning takes the layer out of the column's flow, so it lies over the content
    // instead of pushing it down. Its size must match the canvas below.
    ui.htmlPaint = &area.add("div").style("position: absolute; width: 1280px; height: 800px");
    // A block: an inline canvas's line box keeps its unscaled 1280 × 800 and makes the page scroll.
    ui.htmlPaint->add("canvas").props({{"id", "canvas"}, {"width", 1280}, {"height", 800}}).classes("block");
    ui.htmlPaint->visible(false);
    // The colour panel starts with the same values, a red colour button and a width knob at 5, so
    // a change here has to be made there too.
    setEraser(ui, "red", "brush", 5);

    ui.videoB = &area.add("video").props({{"id", "video_view"}, {"controls", true}}).classes("shadow-8");
    ui.videoB->visible(false);
    ui.audioB = &area.add("audio").props({{"id", "audio_view"}, {"controls", true}}).style("width: 800px");
    ui.audioB->visible(false);
    build_picture(ui, area);
    ui.textB = &area.add("q-editor")
                    .props({{"modelValue", ""},
                            {"placeholder", "Напишите что-нибудь"},
                            {"toolbar", editor_toolbar()},
                            {"contentStyle", {{"fontSize", "1.5rem"}, {"padding", "1.5rem"}}}})
                    .classes("shadow-12")
                    .style("width: 980px");
    ui.textB->visible(false);

    // Drawing makes sense only over a resource page.
    toolkit::Element* frame_holder = ui.htmlB;
    toolkit::Element* paint = ui.btn_view_paint;
    // The first function supplies the value and the second applies it: a visible frame holder
    // gives true, which sets "disable" to false.
    ui.page.bind([frame_holder] { return toolkit::Json(frame_holder->visible()); },
                 [paint](const toolkit::Json& shown) { paint->prop("disable", !shown.get<bool>()); });

    // Comes last, when the views and the paint button's binding are in place, and starts from the
    // product tree's current node.
    loadUrl(ui, ui.state.data_tree.cur_id);
}

void build_zoom_row(MainPage& ui, toolkit::Element& content) {
    ui.zoom_row = &content.add("q-page-sticky").props({{"position", "bottom"}, {"offset", {0, 15}}});
    auto& row = ui.zoom_row->add("div").classes("row no-wrap items-center").style("gap: 16px");
    // Starts at 800 to agree with the 800px width the picture is built with; the user can move it
    // between 100 and 1200.
    ui.zoom_slider = &row.add("q-slider").props({{"modelValue", 800}, {"min", 100}, {"max", 1200}}).style("width: 500px");
    // The handler keeps this shared pointer, so the page object lives at least as long as the
    // handler does.
    const MainPagePtr self = ui.shared_from_this();
    ui.zoom_slider->on("update:modelValue", [self](toolkit::EventArgs event) -> boost::asio::awaitable<void> {
        const toolkit::Json value = event.value();
        // A value that is not a number is ignored and the picture keeps its size.
        if (value.is_number()) zoom_image(*self, value.get<double>());
        co_return;
    });

    toolkit::Element* picture = ui.imageB;
    toolkit::Element* zoom = ui.zoom_row;
    // The row is not hidden by hand here: its visibility is copied from the picture, which is
    // built hidden.
    ui.page.bind([picture] { return toolkit::Json(picture->visible()); },
                 [zoom](const toolkit::Json& shown) { zoom->visible(shown.get<bool>()); });
}

}  // namespace kestrova::ui
