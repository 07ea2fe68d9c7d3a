#include "models/utf8.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

using kestrova::models::is_valid_utf8;

namespace {

// The definition, one code point at a time: what the fast paths must agree with.
bool reference_valid(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t len = 0;
        std::uint32_t cp = 0;
        if (b < 0x80) len = 1, cp = b;
        else if ((b & 0xE0) == 0xC0) len = 2, cp = b & 0x1F;
        else if ((b & 0xF0) == 0xE0) len = 3, cp = b & 0x0F;
        else if ((b & 0xF8) == 0xF0) len = 4, cp = b & 0x07;
        else return false;
        if (i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

struct Case {
    const char* bytes;
    bool valid;
};

const Case cases[] = {
    {"", true},
    {"\x7F", true},
    {"\xC2\x80", true},
    {"\xDF\xBF", true},
    {"\xC0\x80", false},          // overlong
    {"\xC1\xBF", false},          // overlong
    {"\xD0\x96", true},           // Ж
    {"\xD0", false},              // cut short
    {"\xD0\x41", false},          // no continuation
    {"\x96", false},              // continuation alone
    {"\xE0\xA0\x80", true},
    {"\xE0\x9F\xBF", false},      // overlong
    {"\xED\x9F\xBF", true},
    {"\xED\xA0\x80", false},      // surrogate
    {"\xEF\xBF\xBF", true},
    {"\xE2\x82", false},          // cut short
    {"\xF0\x90\x80\x80", true},
    {"\xF0\x8F\xBF\xBF", false},  // overlong
    {"\xF4\x8F\xBF\xBF", true},
    {"\xF4\x90\x80\x80", false},  // past U+10FFFF
    {"\xF5\x80\x80\x80", false},
    {"\xFF", false},
};

}  // namespace

// Each case stands after runs of ASCII or of two-byte letters of every length up to
// past sixteen bytes, and before more of them, so it falls anywhere in an eight- or
// sixteen-byte step.
TEST(Utf8, CasesAtEveryPlaceInARun) {
    const std::string fillers[] = {"a", "\xD0\xB6", "\xC2\x80"};
    for (const Case& c : cases) {
        for (const std::string& filler : fillers) {
            for (int before = 0; before <= 17; ++before) {
                for (int after : {0, 1, 9, 17}) {
                    std::string s;
                    for (int i = 0; i < before; ++i) s += filler;
                    s += c.bytes;
                    for (int i = 0; i < after; ++i) s += filler;
                    SCOPED_TRACE(testing::Message() << "case " << (&c - cases) << ", " << before << " before, "
                                                    << after << " after");
                    EXPECT_EQ(is_valid_utf8(s), c.valid);
                    EXPECT_EQ(reference_valid(s), c.valid);
                }
            }
        }
    }
}

// Random texts built mostly of valid pieces, with a byte now and then changed, so
// that damage lands inside runs the fast paths take eight bytes at a time.
TEST(Utf8, AgreesWithTheDefinitionOnRandomTexts) {
    std::mt19937 rng(7);
    const std::string pieces[] = {"a", " ", "\xD0\xB6", "\xD1\x8F", "\xC2\xA0", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    int invalid = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string s;
        const int n = static_cast<int>(rng() % 40);
        for (int i = 0; i < n; ++i) s += pieces[rng() % std::size(pieces)];
        if (!s.empty() && rng() % 2) s[rng() % s.size()] = static_cast<char>(rng() % 256);
        const bool expected = reference_valid(s);
        invalid += expected ? 0 : 1;
        ASSERT_EQ(is_valid_utf8(s), expected) << testing::PrintToString(s);
    }
    EXPECT_GT(invalid, 1000);  // the damage really happened often
}
