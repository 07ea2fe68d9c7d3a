// The program itself, reaching the update service its environment names instead of
// the build's: KESTROVA_TEST_UPDATE_SERVICE, KESTROVA_TEST_UPDATE_PROBE,
// KESTROVA_TEST_UPDATE_ACCOUNT, KESTROVA_TEST_UPDATE_PASSWORD,
// KESTROVA_TEST_UPDATE_PUBLIC_KEY and KESTROVA_TEST_UPDATE_CA_FILE (the tests' own
// CA); KESTROVA_TEST_UPDATE_STALL_TIMEOUT (milliseconds) shortens the time a download
// may go without a byte. For the browser tests of updates against the tests' service
// on loopback; it is never installed.
#include "app/program_main.hpp"
#include "update/service_settings.hpp"

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

void take(const char* variable, std::string& setting) {
    if (const char* value = std::getenv(variable)) setting = value;
}

}  // namespace

int main(int argc, char** argv) {
    auto settings = kestrova::update::build_service_settings();
    take("KESTROVA_TEST_UPDATE_SERVICE", settings.service_address);
    take("KESTROVA_TEST_UPDATE_PROBE", settings.probe_address);
    take("KESTROVA_TEST_UPDATE_ACCOUNT", settings.account_name);
    take("KESTROVA_TEST_UPDATE_PASSWORD", settings.account_password);
    take("KESTROVA_TEST_UPDATE_PUBLIC_KEY", settings.installer_public_key);
    take("KESTROVA_TEST_UPDATE_CA_FILE", settings.ca_file);
    if (const char* stall = std::getenv("KESTROVA_TEST_UPDATE_STALL_TIMEOUT"))
        settings.stall_timeout = std::chrono::milliseconds(std::stoll(stall));
    return kestrova::app::program_main(argc, argv, settings);
}
