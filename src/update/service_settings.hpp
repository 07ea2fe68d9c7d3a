#pragma once
// What the update client needs to reach the service: the four settings of the build,
// the installer key, and the limits on waiting. Tests make their own.
#include <chrono>
#include <string>

namespace kestrova::update {

struct ServiceSettings {
    std::string service_address;  // https, without a trailing "/"
    std::string account_name;
    std::string account_password;  // never logged, never in an error text
    std::string probe_address;
    std::string installer_public_key;  // Ed25519, 64 hex digits
    // A CA bundle trusted instead of the system's store; empty: the system's store.
    std::string ca_file;

    std::chrono::milliseconds probe_timeout{2000};
    std::chrono::milliseconds request_timeout{10000};  // token, version, links
    std::chrono::milliseconds stall_timeout{30000};    // a download without a byte
    int download_attempts = 5;
    std::chrono::milliseconds first_retry_pause{1000};  // grows with every attempt
};

// The settings of the build, with the default limits.
ServiceSettings build_service_settings();

}  // namespace kestrova::update
