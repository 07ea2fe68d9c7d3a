#include "models/random_token.hpp"

#include <random>

namespace kestrova::models {

std::string random_token() {
    // std::random_device reads the kernel's random source on Linux.
    thread_local std::random_device source;
    static constexpr char digits[] = "0123456789abcdef";
    std::string token;
    token.reserve(32);
    for (int word = 0; word < 4; ++word) {
        auto bits = static_cast<std::uint32_t>(source());
        for (int i = 0; i < 8; ++i, bits >>= 4) token += digits[bits & 0xFu];
    }
    return token;
}

}  // namespace kestrova::models
