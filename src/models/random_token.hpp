#pragma once
// Unguessable names: the run's secret, pages and one-time addresses. Another
// program on the machine must not be able to guess its way into them.
#include <string>

namespace kestrova::models {

std::string random_token();  // 32 lower-case hex digits, 128 random bits

}  // namespace kestrova::models
