#pragma once
// The run's secret may be given by whoever starts the program, as notebook servers
// allow, so that a script that starts it can open its pages too: KESTROVA_TOKEN, at
// least 32 letters, digits, '-' or '_'. Otherwise the server makes one at random.
#include <string>

namespace kestrova::app {

inline constexpr const char* secret_variable = "KESTROVA_TOKEN";

// The secret from the environment, or "" when none (or an unfit one) is set.
std::string secret_from_environment();

}  // namespace kestrova::app
