#pragma once
// Looks at the real GTK window and the X server from the window thread: which toplevels
// exist, their state and X properties, and what the screen shows.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <optional>
#include <string>

namespace kestrova::window::test {

struct Colour {
    std::uint8_t r, g, b;
};

struct Rect {
    int x, y, width, height;
};

GtkWindow* find_window(const std::string& title);  // nullptr when there is none
WebKitWebView* find_view(GtkWindow* window);
GtkFileChooser* find_save_dialog();  // an open file chooser dialog, or nullptr
GdkWindowState window_state(GtkWindow* window);
Rect window_rect(GtkWindow* window);  // the client area, in root coordinates

// What the X server holds for the window, read back from the server itself.
std::optional<std::string> x_text_property(GtkWindow* window, const char* name);
// The first image in _NET_WM_ICON, if the window has one.
struct XIcon {
    long width, height;
    unsigned long first_pixel;  // ARGB
};
std::optional<XIcon> x_icon(GtkWindow* window);

// Real input through the X server's test extension, as a person's mouse and keyboard.
void click_at(int root_x, int root_y);
void press_key(unsigned long keysym, bool control = false, bool shift = false);

// The whole screen; unref with g_object_unref.
GdkPixbuf* screenshot();
// Share of the pixels in area (clipped to the image) within a small distance of colour.
double colour_share(GdkPixbuf* image, Colour colour, Rect area);
Rect whole(GdkPixbuf* image);

}  // namespace kestrova::window::test
