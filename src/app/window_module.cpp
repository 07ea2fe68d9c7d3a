// The entry of _internal/kestrova-window.so (see window_loader.hpp).
#include "window/native_window.hpp"

extern "C" __attribute__((visibility("default"))) kestrova::window::NativeWindow* kestrova_window_open(
    const kestrova::window::WindowOptions* options) {
    return kestrova::window::NativeWindow::create(*options).release();
}
