/*
 * Gets the native window out of a separately loaded module: the file is mapped, its C entry looked
 * up by name, and the raw pointer the entry returns is wrapped for the caller.
 */
#include "app/window_loader.hpp"

#include "app/log_failure.hpp"

#include <dlfcn.h>

namespace kestrova::app {

using WindowEntry = window::NativeWindow* (*)(const window::WindowOptions*);

std::unique_ptr<window::NativeWindow> open_window(const std::string& application_path,
                                                  const window::WindowOptions& options) {
    const std::string file = application_path + window_module_file;
    // Never unloaded: the window's code must stay for as long as the process runs.
    void* module = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        log_failure("Модуль окна не загружен: " + file, ::dlerror());
        return nullptr;
    }
    // The cast checks nothing: the module's entry must keep both this name and the signature of
    // WindowEntry.
    auto entry = reinterpret_cast<WindowEntry>(::dlsym(module, window_module_entry));
    if (entry == nullptr) {
        log_failure("В модуле окна нет входа " + std::string(window_module_entry), ::dlerror());
        return nullptr;
    }
    // The entry gave up ownership with release(), so the caller becomes the sole owner.
    return std::unique_ptr<window::NativeWindow>(entry(&options));
}

}  // namespace kestrova::app
