#pragma once
#include "app/command_line.hpp"

namespace kestrova::app {

// The whole run: the start sequence, then the server (and the window) until the window
// closes or a termination signal comes, then the shutdown. The process's exit status.
int run_application(LaunchMode mode);

}  // namespace kestrova::app
