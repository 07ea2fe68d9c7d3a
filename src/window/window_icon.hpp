#pragma once
#include <gtk/gtk.h>

#include <string>

namespace kestrova::window {

// Sets the window's icon from a .ico or .png file. An empty path, a missing or an
// unreadable file keeps the default icon; the window works without one.
void apply_window_icon(GtkWindow* window, const std::string& path);

}  // namespace kestrova::window
