/*
 * Connects a key handler to a window, which opens the web inspector of the given view on a
 * shortcut and lets other keys pass on.
 */
#include "window/developer_tools.hpp"

namespace kestrova::window {

namespace {

bool is_inspector_shortcut(const GdkEventKey* event) {
    // The mask drops lock keys, so F12 still works with Num Lock on, but not with Ctrl held.
    const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
    if (event->keyval == GDK_KEY_F12 && mods == 0) return true;
    return (event->keyval == GDK_KEY_I || event->keyval == GDK_KEY_i) && mods == (GDK_CONTROL_MASK | GDK_SHIFT_MASK);
}

gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer view) {
    if (!is_inspector_shortcut(event)) return FALSE;
    webkit_web_inspector_show(webkit_web_view_get_inspector(WEBKIT_WEB_VIEW(view)));
    return TRUE;
}

}  // namespace

void offer_developer_tools(GtkWindow* window, WebKitWebView* view) {
    g_signal_connect(window, "key-press-event", G_CALLBACK(on_key_press), view);
}

}  // namespace kestrova::window
