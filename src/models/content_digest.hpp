#pragma once
// FNV-1a, 64 bits, over bytes given in any number of parts: tells contents apart that
// differ by accident (a cache key, an edited file), not against anyone.
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrova::models {

class ContentDigest {
public:
    void add(std::string_view bytes) {
        for (const char c : bytes) {
            value_ ^= static_cast<unsigned char>(c);
            value_ *= 0x100000001b3ull;
        }
    }
    [[nodiscard]] std::uint64_t value() const { return value_; }
    // 16 hex digits.
    [[nodiscard]] std::string hex() const {
        static constexpr char digits[] = "0123456789abcdef";
        std::string text(16, '0');
        for (int i = 0; i < 16; ++i) text[15 - i] = digits[(value_ >> (4 * i)) & 0xF];
        return text;
    }

private:
    std::uint64_t value_ = 0xcbf29ce484222325ull;
};

}  // namespace kestrova::models
