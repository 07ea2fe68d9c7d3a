#pragma once
// What main does: the command line, then the whole run, with the update service
// reached through the settings given.
#include "update/service_settings.hpp"

namespace kestrova::app {

int program_main(int argc, char** argv, update::ServiceSettings update_settings);

}  // namespace kestrova::app
