/*
 * Inspects and operates GTK windows from within their own process. A window is first found among
 * the mapped top-levels, and its pointer is then passed to the functions that read its state,
 * position or X properties. Clicks and keys go through the X server's XTest extension, so they
 * reach the window as events that its main loop must still handle. Screenshots are of the root
 * window, and colour_share measures how much of an area has a given colour. As with other GTK
 * calls, these belong on the GTK thread.
 */
#include "window/window_probe.hpp"

#include <gdk/gdkx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>

namespace kestrova::window::test {

namespace {

template <class Predicate>
GtkWindow* find_toplevel(Predicate matches) {
    // The list is the caller's to free but the windows in it are not, so g_list_free releases the
    // list alone and the result is a borrowed pointer.
    GList* toplevels = gtk_window_list_toplevels();
    GtkWindow* found = nullptr;
    for (GList* item = toplevels; item != nullptr && found == nullptr; item = item->next) {
        auto* window = GTK_WINDOW(item->data);
        if (gtk_widget_get_mapped(GTK_WIDGET(window)) && matches(window)) found = window;
    }
    g_list_free(toplevels);
    return found;
}

// The window manager reparents clients; properties live on the client window itself.
struct XWindowProperty {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned char* data = nullptr;
    // Xlib allocates the data and it must go back through XFree; doing so here covers every early
    // return in the callers.
    ~XWindowProperty() {
        if (data != nullptr) XFree(data);
    }
};

// The length counts 32-bit units, so 4096 allows up to 16384 bytes. A property that is not set
// still gives Success, with type None, hence both checks.
bool read_property(GtkWindow* window, const char* name, long length, XWindowProperty& out) {
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
    Display* display = GDK_WINDOW_XDISPLAY(gdk_window);
    unsigned long after = 0;
    const int status =
        XGetWindowProperty(display, GDK_WINDOW_XID(gdk_window), XInternAtom(display, name, False), 0, length, False,
                           AnyPropertyType, &out.type, &out.format, &out.items, &after, &out.data);
    return status == Success && out.type != None;
}

}  // namespace

GtkWindow* find_window(const std::string& title) {
    return find_toplevel([&](GtkWindow* window) {
        const gchar* shown = gtk_window_get_title(window);
        // A dialog can carry the same title as the main window, so dialogs are left out. A window
        // without a title gives null.
        return shown != nullptr && title == shown && !GTK_IS_DIALOG(window);
    });
}

WebKitWebView* find_view(GtkWindow* window) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
    return child != nullptr && WEBKIT_IS_WEB_VIEW(child) ? WEBKIT_WEB_VIEW(child) : nullptr;
}

GtkFileChooser* find_save_dialog() {
    GtkWindow* dialog = find_toplevel([](GtkWindow* window) { return GTK_IS_FILE_CHOOSER_DIALOG(window) != FALSE; });
    return dialog != nullptr ? GTK_FILE_CHOOSER(dialog) : nullptr;
}

GdkWindowState window_state(GtkWindow* window) {
    return gdk_window_get_state(gtk_widget_get_window(GTK_WIDGET(window)));
}

Rect window_rect(GtkWindow* window) {
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
    Rect rect{};
    // The origin is relative to the root window, not to a frame the window manager may have put
    // around the client.
    gdk_window_get_origin(gdk_window, &rect.x, &rect.y);
    rect.width = gdk_window_get_width(gdk_window);
    rect.height = gdk_window_get_height(gdk_window);
    return rect;
}

std::optional<std::string> x_text_property(GtkWindow* window, const char* name) {
    XWindowProperty property;
    // Format 8 means that items counts bytes. Building the string from that count keeps null bytes
    // that separate several values.
    if (!read_property(window, name, 4096, property) || property.format != 8) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(property.data), property.items);
}

std::optional<XIcon> x_icon(GtkWindow* window) {
    XWindowProperty property;
    // Three items are enough: the width, the height and the first pixel of the first icon.
    if (!read_property(window, "_NET_WM_ICON", 3, property) || property.format != 32 || property.items < 3) {
        return std::nullopt;
    }
    // 32-bit properties come back as longs.
    const auto* values = reinterpret_cast<const unsigned long*>(property.data);
    // Where long has 64 bits, a pixel with its top bit set may arrive sign-extended. The mask
    // turns 0xffffffffff112233 back into 0xff112233.
    return XIcon{static_cast<long>(values[0]), static_cast<long>(values[1]), values[2] & 0xffffffffUL};
}

namespace {

Display* x_display() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

// A key symbol is mapped to a physical key, which says nothing of modifiers; a capital letter
// needs shift pressed as well.
void fake_key(Display* display, KeySym keysym, bool down) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), down ? True : False, CurrentTime);
}

}  // namespace

void click_at(int root_x, int root_y) {
    Display* display = x_display();
    // The pointer moves first, since button events happen wherever it is. Screen -1 means the one
    // it is on already.
    XTestFakeMotionEvent(display, -1, root_x, root_y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
}

void press_key(unsigned long keysym, bool control, bool shift) {
    Display* display = x_display();
    // Modifiers go down before the key and come up after it, in reverse order, so that the key is
    // pressed while they are held. XFlush sends the events but does not wait for them to be
    // handled.
    if (control) fake_key(display, XK_Control_L, true);
    if (shift) fake_key(display, XK_Shift_L, true);
    fake_key(display, keysym, true);
    fake_key(display, keysym, false);
    if (shift) fake_key(display, XK_Shift_L, false);
    if (control) fake_key(display, XK_Control_L, false);
    XFlush(display);
}

GdkPixbuf* screenshot() {
    GdkWindow* root = gdk_get_default_root_window();
    // The image is a new object that the caller must release with g_object_unref.
    return gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
}

Rect whole(GdkPixbuf* image) { return {0, 0, gdk_pixbuf_get_width(image), gdk_pixbuf_get_height(image)}; }

double colour_share(GdkPixbuf* image, Colour colour, Rect area) {
    // The area is clipped to the image, and the share is of the clipped part. An area 30 wide
    // starting at x = -10 covers columns 0 to 19, so 20 columns count.
    const int x0 = std::max(area.x, 0);
    const int y0 = std::max(area.y, 0);
    const int x1 = std::min(area.x + area.width, gdk_pixbuf_get_width(image));
    const int y1 = std::min(area.y + area.height, gdk_pixbuf_get_height(image));
    if (x1 <= x0 || y1 <= y0) return 0.0;
    const int stride = gdk_pixbuf_get_rowstride(image);
    const int channels = gdk_pixbuf_get_n_channels(image);
    const guchar* pixels = gdk_pixbuf_read_pixels(image);
    long matching = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // Rows may end in padding, so they are stepped by the stride, not by width times
            // channels.
            const guchar* p = pixels + static_cast<std::ptrdiff_t>(y) * stride + x * channels;
            // Each channel may be off by 3, so a red of 200 accepts 197 to 203. An alpha channel
            // is ignored.
            if (std::abs(p[0] - colour.r) <= 3 && std::abs(p[1] - colour.g) <= 3 && std::abs(p[2] - colour.b) <= 3) {
                ++matching;
            }
        }
    }
    return static_cast<double>(matching) / (static_cast<double>(x1 - x0) * (y1 - y0));
}

}  // namespace kestrova::window::test
