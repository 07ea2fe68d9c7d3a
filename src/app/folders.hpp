#pragma once
#include <string>

namespace kestrova::app {

// Creates the folder with all missing parents; an existing one is fine. A failure is
// logged and the start goes on: what needs the folder reports its own failure later.
bool make_folder(const std::string& path);

}  // namespace kestrova::app
