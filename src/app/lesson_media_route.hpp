#pragma once
#include "state/program_state.hpp"
#include "http/server.hpp"

namespace kestrova::app {

// The pictures, video and audio of the current lesson's items, from the lesson folder.
void register_lesson_media_route(http::Server& server, const state::ProgramState& state);

}  // namespace kestrova::app
