#pragma once
#include "state/program_state.hpp"

namespace kestrova::app {

// The server's shutdown handler: saves the lesson tree, changed or not. Never throws;
// a failure is logged and the shutdown goes on.
void shutdown(const state::ProgramState& state);

}  // namespace kestrova::app
