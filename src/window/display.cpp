/*
 * Answers whether a window can be opened: it first looks for a display in the environment, then
 * tries to initialise GTK, which reports failure instead of ending the process.
 */
#include "window/native_window.hpp"

#include <gtk/gtk.h>

#include <cstdlib>

namespace kestrova::window {

namespace {

bool has_value(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

bool display_available() {
    if (!has_value("DISPLAY") && !has_value("WAYLAND_DISPLAY")) return false;
    return gtk_init_check(nullptr, nullptr) != FALSE;
}

}  // namespace kestrova::window
