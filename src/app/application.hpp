#pragma once
#include "app/command_line.hpp"
#include "update/service_settings.hpp"

namespace kestrova::app {

// The whole run: the start sequence, then the server (and the window) until the window
// closes or a termination signal comes, then the shutdown. The update service is
// reached with update_settings. The process's exit status.
int run_application(LaunchMode mode, update::ServiceSettings update_settings);

}  // namespace kestrova::app
