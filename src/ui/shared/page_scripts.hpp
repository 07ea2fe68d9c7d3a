#pragma once
// The page scripts of src/ui/shared/scripts, built into the program.
#include <string_view>

namespace kestrova::ui::scripts {

// resizeJS: fits the resource frame and the drawing canvas to the free space.
extern const std::string_view resize_js;
// A function of one text: records that address in the page's history.
extern const std::string_view change_route_js;
// Pauses the video and audio players.
extern const std::string_view pause_players_js;
// The inner state of the resource page in the frame, as the page serializes it.
extern const std::string_view capture_state_js;
// A function of one text: gives that state back to the frame's page once it has loaded.
extern const std::string_view restore_state_js;
// A function of a node id and words: marks those words in the frame's page once it
// has loaded, until the next click.
extern const std::string_view search_marks_js;
// Removes a restore that is still waiting for its page.
extern const std::string_view drop_restore_js;
// A function of colour, tool and width: the pen on the canvas, replacing the last one.
extern const std::string_view drawing_js;
// Makes the drawing transparent, as a step that can be undone.
extern const std::string_view clear_drawing_js;
// Undo and redo of the drawing, by keys and by the buttons "drawing_undo" and
// "drawing_redo"; runs once per page.
extern const std::string_view drawing_history_js;
// A function of an action and its arguments: the drawing kept for what is shown,
// under the sheet; "show", "take" and "give back".
extern const std::string_view pinned_drawing_js;
// fullOn: full screen for the page, its background the resource page's own.
extern const std::string_view full_on_js;
// fullOff: leaves full screen.
extern const std::string_view full_off_js;
// The presenter keys on the page and in the resource frame: they press the next,
// previous and full-screen buttons, and black the screen out; runs once per page.
extern const std::string_view presenter_keys_js;
// Closes the left drawer where it lies over the page; beside the page it stays.
extern const std::string_view close_drawer_over_page_js;
// Puts the picture "image_view" into full screen.
extern const std::string_view picture_full_screen_js;

// A vnode hook of an upload box: its sizes and shares written the Russian way, also
// as it draws itself anew.
extern const std::string_view upload_box_labels_js;
// Scrolls the selected node of the shown tree into view once it is drawn.
extern const std::string_view scroll_to_selected_js;

// A function of one text, a note's HTML: answers it cleaned by an allow-list, safe to
// put in the editor.
extern const std::string_view clean_note_js;

}  // namespace kestrova::ui::scripts
