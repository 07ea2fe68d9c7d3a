#pragma once
// What keeps the page whole on screens of every size, where the rule reaches into
// Quasar's own parts: the tool columns beside the drawer that lies over the page, the
// note editor no taller than the space below the header, its lines wrapped, and the
// zoomed picture's caption and full-screen button held in view of its scrolling area.
namespace kestrova::ui {

// The bottom band the drawer toggle takes (36 px high) with a little air: the editor
// and the picture stay clear of it, centred between header and window bottom.
inline constexpr const char* screen_fit_css = R"css(
body:has(.q-drawer--mobile:not(.q-layout--prevent-focus) > #left_tree) .tool-columns { left: 360px; z-index: 3001; }
.note-editor { display: flex; flex-direction: column; max-height: calc(100vh - 96px - 2 * 44px); }
body:has(.q-header.hidden) .note-editor { max-height: calc(100vh - 2 * 24px); }
.note-editor .q-editor__toolbars-container { flex: none; }
.note-editor .q-editor__content { flex: 1 1 auto; min-height: 6em; overflow-wrap: anywhere; }
.note-editor .q-editor__content img, .note-editor .q-editor__content video { max-width: 100%; height: auto; }
.picture-area { max-width: 100%; max-height: calc(100vh - 96px - 2 * 64px); overflow: auto; }
body:has(.q-header.hidden) .picture-area { max-height: calc(100vh - 2 * 64px); }
#image_view { overflow: clip; }
#image_view > .q-img__content { display: flex; flex-direction: column; justify-content: flex-end; }
#image_view .picture-caption { position: sticky; bottom: 0; display: flex; justify-content: flex-end; padding: 0; }
#image_view .picture-caption > .q-btn { position: sticky; right: 0; }
)css";

}  // namespace kestrova::ui
