#pragma once
// The service settings as a JSON object, to hand them to a request process through
// its input (never its command line: they hold the account's password).
#include "update/service_settings.hpp"

#include <nlohmann/json.hpp>

namespace kestrova::update {

nlohmann::json settings_json(const ServiceSettings& settings);
// Throws nlohmann::json::exception when a field is missing or of another type.
ServiceSettings settings_from_json(const nlohmann::json& json);

}  // namespace kestrova::update
