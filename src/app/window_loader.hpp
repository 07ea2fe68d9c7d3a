#pragma once
// The native window lives in a module of its own, _internal/kestrova-window.so, loaded
// only when a window is wanted: without it the browser engine's libraries are never
// mapped, so the program without a window starts faster and stays small.
#include "window/native_window.hpp"

#include <memory>
#include <string>

namespace kestrova::app {

inline constexpr const char* window_module_file = "/_internal/kestrova-window.so";
inline constexpr const char* window_module_entry = "kestrova_window_open";

// The window, or nullptr when the module cannot be loaded (logged) or no display
// can be opened. Call on the thread that will run the window.
std::unique_ptr<window::NativeWindow> open_window(const std::string& application_path,
                                                  const window::WindowOptions& options);

}  // namespace kestrova::app
