/*
 * Loads an image file and gives it to a GTK window as its icon; a failed load is logged and
 * otherwise ignored.
 */
#include "window/window_icon.hpp"

#include <spdlog/spdlog.h>

namespace kestrova::window {

void apply_window_icon(GtkWindow* window, const std::string& path) {
    if (path.empty()) return;
    GError* error = nullptr;
    GdkPixbuf* icon = gdk_pixbuf_new_from_file(path.c_str(), &error);
    if (icon == nullptr) {
        spdlog::warn("Не удалось загрузить значок окна: {}", path);
        spdlog::warn("{}", error != nullptr ? error->message : "");
        g_clear_error(&error);
        return;
    }
    gtk_window_set_icon(window, icon);
    // The window keeps its own reference.
    g_object_unref(icon);
}

}  // namespace kestrova::window
