#pragma once
// The service's check requests (the probe and the version) run by a process of their
// own: the program started again with `request_option` and the request's name. What
// they need of libcurl and OpenSSL (code paths, TLS and certificate state) is then
// the short-lived process's memory, not the program's, whose pages each run checks.
// The settings go to the process through its input, never its command line; its log
// lines and its answer come back through its output, one JSON object a line.
#include "models/expected.hpp"
#include "update/service_settings.hpp"

#include <nlohmann/json.hpp>

#include <atomic>
#include <string>
#include <string_view>

namespace kestrova::update {

inline constexpr std::string_view request_option = "--update-request";
inline constexpr std::string_view probe_request = "probe";      // answers true or false
inline constexpr std::string_view version_request = "version";  // answers the version answer

// Runs the request by `program` and answers its answer, or why there is none. The
// process's log lines are logged here at their own levels. Once cancel is set, the
// process is ended and the request fails.
models::Expected<nlohmann::json> run_request_process(const std::string& program, std::string_view request,
                                                     const ServiceSettings& settings, const std::string& uid,
                                                     const std::atomic<bool>* cancel);

}  // namespace kestrova::update
