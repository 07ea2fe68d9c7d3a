#pragma once
// Unguessable names for pages and one-time addresses: another program on the
// machine must not be able to post to a page it did not load.
#include <string>

namespace kestrova::ui::toolkit {

std::string random_token();  // 32 lower-case hex digits, 128 random bits

}  // namespace kestrova::ui::toolkit
