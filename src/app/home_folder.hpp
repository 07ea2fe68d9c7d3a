#pragma once
#include <string>

namespace kestrova::app {

// The user's home directory: $HOME, else the password database's entry, else "".
std::string user_home_directory();

// The per-user root of the program: home + "/kestrova", with forward slashes.
std::string kestrova_home(const std::string& user_home);

}  // namespace kestrova::app
