/*
 * Copies the build's constants into a settings object. The CA file, the timeouts and the retry
 * values are not set here and keep the defaults of their declaration.
 */
#include "update/service_settings.hpp"

#include "update/update_settings.hpp"

namespace kestrova::update {

ServiceSettings build_service_settings() {
    ServiceSettings settings;
    settings.service_address = std::string(build::service_address);
    settings.account_name = std::string(build::account_name);
    settings.account_password = std::string(build::account_password);
    settings.probe_address = std::string(build::probe_address);
    settings.installer_public_key = std::string(build::installer_public_key);
    return settings;
}

}  // namespace kestrova::update
