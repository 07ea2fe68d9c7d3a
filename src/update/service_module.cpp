/*
 * Opens the shared library with dlopen, looks up its entry function by name and hands out the
 * table that function returns. One mutex covers the whole load, so threads that arrive together
 * wait and then share a single result.
 */
#include "update/service_module.hpp"

#include <dlfcn.h>
#include <spdlog/spdlog.h>

#include <mutex>

namespace kestrova::update {

using ServiceEntry = const ServiceFunctions* (*)();

const ServiceFunctions* load_service_module(const std::string& application_path) {
    static std::mutex mutex;
    static const ServiceFunctions* loaded = nullptr;
    std::lock_guard lock(mutex);
    // A failed load leaves this null, so the next call tries again from the start.
    if (loaded != nullptr) return loaded;
    const std::string file = application_path + service_module_file;
    // Never unloaded: OpenSSL keeps itself loaded once started, and a run may still use it.
    void* module = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        spdlog::error("Модуль обновлений не загружен: {}: {}", file, ::dlerror());
        return nullptr;
    }
    auto entry = reinterpret_cast<ServiceEntry>(::dlsym(module, service_module_entry));
    if (entry == nullptr) {
        spdlog::error("В модуле обновлений нет входа {}: {}", service_module_entry, ::dlerror());
        return nullptr;
    }
    loaded = entry();
    return loaded;
}

}  // namespace kestrova::update
