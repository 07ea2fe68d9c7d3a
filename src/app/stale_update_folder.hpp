#pragma once
#include <string>

namespace kestrova::app {

// Deletes home_dir + "/update", left by an update that was being installed. Whatever
// resists deletion stays, silently: a leftover there harms nobody.
void remove_stale_update_folder(const std::string& home_dir);

}  // namespace kestrova::app
