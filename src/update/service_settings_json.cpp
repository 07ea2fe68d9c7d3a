/*
 * Writes the settings to a JSON object and reads them back, one key for each field, so the
 * receiver ends with the sender's values. The two functions must agree on each key and its type: a
 * field added to one has to be added to the other.
 */
#include "update/service_settings_json.hpp"

namespace kestrova::update {

nlohmann::json settings_json(const ServiceSettings& settings) {
    // Durations go out as bare millisecond counts, so the default probe_timeout becomes 2000. The
    // unit is not in the JSON; the reader supplies it.
    return {
        {"service_address", settings.service_address},
        {"account_name", settings.account_name},
        {"account_password", settings.account_password},
        {"probe_address", settings.probe_address},
        {"installer_public_key", settings.installer_public_key},
        {"ca_file", settings.ca_file},
        {"probe_timeout", settings.probe_timeout.count()},
        {"request_timeout", settings.request_timeout.count()},
        {"stall_timeout", settings.stall_timeout.count()},
        {"download_attempts", settings.download_attempts},
        {"first_retry_pause", settings.first_retry_pause.count()},
    };
}

ServiceSettings settings_from_json(const nlohmann::json& json) {
    ServiceSettings settings;
    // at() throws on a missing key, so a default of ServiceSettings never stands in silently for a
    // value the sender left out.
    settings.service_address = json.at("service_address").get<std::string>();
    settings.account_name = json.at("account_name").get<std::string>();
    settings.account_password = json.at("account_password").get<std::string>();
    settings.probe_address = json.at("probe_address").get<std::string>();
    settings.installer_public_key = json.at("installer_public_key").get<std::string>();
    settings.ca_file = json.at("ca_file").get<std::string>();
    settings.probe_timeout = std::chrono::milliseconds(json.at("probe_timeout").get<std::int64_t>());
    settings.request_timeout = std::chrono::milliseconds(json.at("request_timeout").get<std::int64_t>());
    settings.stall_timeout = std::chrono::milliseconds(json.at("stall_timeout").get<std::int64_t>());
    settings.download_attempts = json.at("download_attempts").get<int>();
    settings.first_retry_pause = std::chrono::milliseconds(json.at("first_retry_pause").get<std::int64_t>());
    return settings;
}

}  // namespace kestrova::update
