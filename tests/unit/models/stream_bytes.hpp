/*
 * Each call appends to one string and returns the builder, so a stream is written as a chain that
 * starts with the two header bytes from the constructor and is read with str(). Nothing checks the
 * order of calls or adds the closing byte, so a test can leave a stream cut short.
 */
#pragma once
// Builds object streams byte by byte, for streams our writer would never emit.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kestrova::test {

class StreamBytes {
public:
    explicit StreamBytes(std::uint8_t version = 4) { raw({0x80, version}); }

    StreamBytes& raw(std::initializer_list<std::uint8_t> bytes) {
        for (auto b : bytes) s_.push_back(static_cast<char>(b));
        return *this;
    }
    // Low byte first: le(300, 2) appends 2C 01. Keep n at 8 or below, because shifting a 64-bit
    // value by 64 is undefined.
    StreamBytes& le(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) s_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return *this;
    }
    StreamBytes& text(std::string_view t) {
        if (t.size() <= 255) raw({0x8C, static_cast<std::uint8_t>(t.size())});
        else raw({0x58}).le(t.size(), 4);
        s_.append(t);
        return *this;
    }
    StreamBytes& klass(std::string_view module, std::string_view name) {
        return text(module).raw({0x94}).text(name).raw({0x94, 0x93, 0x94});
    }
    StreamBytes& stop() { return raw({0x2E}); }
    [[nodiscard]] const std::string& str() const { return s_; }

private:
    std::string s_;
};

inline std::string hex(std::string_view bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

}  // namespace kestrova::test
