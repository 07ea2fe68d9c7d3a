#pragma once
// The process-wide values taken from the catalogue, and the user's folders made for
// them. The server, logging and the window come after, in the start sequence.
#include "state/program_state.hpp"

#include <optional>
#include <string>

namespace kestrova::app {

inline constexpr const char* default_date_build = "20.05.2024";

// Reads application_path/_internal/app.data and derives everything from its first
// product; makes user_directory and removes the stale update folder. home_dir must
// exist already. Nothing, and "Данные приложения повреждены" logged, when the
// catalogue holds no product: then nothing has been created.
std::optional<state::ProgramState> prepare_app_state(const std::string& home_dir, const std::string& application_path);

// Once logging goes to its file: removes what interrupted writes of the data files
// left, then reads the lesson tree and the bookmark list, so that a stop before any
// page build saves what the user had, never a fresh lesson over it.
void read_user_files(state::ProgramState& state);

// Once logging goes to its file: removes what interrupted writes of the data files
// left, then reads the lesson tree and the bookmark list, so that a stop before any
// page build saves what the user had, never a fresh lesson over it.
void read_user_files(state::ProgramState& state);

}  // namespace kestrova::app
