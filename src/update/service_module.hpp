#pragma once
// The update service's own code (libcurl, OpenSSL) lives in a module of its own,
// _internal/kestrova-update.so, loaded only when a request needs it: by the request
// process for the checks, and by the program for an update run it starts. So a run
// that never updates never maps those libraries.
#include "models/expected.hpp"
#include "update/download_progress.hpp"
#include "update/service_settings.hpp"

#include <sys/types.h>

#include <atomic>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::update {

// What the module offers, as request_serving.hpp and update_run.hpp describe them.
struct ServiceFunctions {
    std::optional<int> (*serve_request_if_asked)(const std::vector<std::string_view>& arguments, std::istream& in,
                                                 std::ostream& out);
    models::Expected<pid_t> (*start_update)(const ServiceSettings& settings, const std::string& uid,
                                            const std::string& home_dir, const ProgressReport& progress,
                                            const std::atomic<bool>* cancel, std::ostream& out,
                                            const std::vector<std::string>& installer_arguments);
};

inline constexpr const char* service_module_file = "/_internal/kestrova-update.so";
inline constexpr const char* service_module_entry = "kestrova_update_service";

// The module of the program's folder, loaded at the first call and never unloaded;
// null, logged with the loader's reason, when it cannot be loaded.
const ServiceFunctions* load_service_module(const std::string& application_path);

}  // namespace kestrova::update
