#include "models/utf8.hpp"

#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrova::models {

namespace {

// Eight bytes with the first one lowest, whatever the machine's byte order.
std::uint64_t load8(const std::uint8_t* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    return w;
}

constexpr std::uint64_t high_bits = 0x8080808080808080ULL;

// Four two-byte sequences in a row: each a lead 110xxxxx of at least 0xC2 (no
// overlong form) followed by a continuation 10xxxxxx.
bool four_pairs(std::uint64_t w) {
    if ((w & 0xC0E0C0E0C0E0C0E0ULL) != 0x80C080C080C080C0ULL) return false;
    const std::uint64_t lead_bits = w & 0x001E001E001E001EULL;  // all zero only for 0xC0, 0xC1
    const bool some_lane_zero = ((lead_bits - 0x0001000100010001ULL) & ~lead_bits & 0x8000800080008000ULL) != 0;
    return !some_lane_zero;
}

#if defined(__SSE2__)
// Which of sixteen bytes are ASCII, two-byte leads (0xC2..0xDF, no overlong form)
// and continuations, one bit each.
struct ByteKinds {
    unsigned ascii;
    unsigned lead;
    unsigned continuation;
};

ByteKinds kinds_of(const std::uint8_t* p) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // As signed bytes: ASCII is 0..127, continuations -128..-65, two-byte leads -62..-33.
    return {~static_cast<unsigned>(_mm_movemask_epi8(b)) & 0xFFFFU,
            static_cast<unsigned>(_mm_movemask_epi8(
                _mm_and_si128(_mm_cmpgt_epi8(b, _mm_set1_epi8(-63)), _mm_cmplt_epi8(b, _mm_set1_epi8(-32))))),
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(b, _mm_set1_epi8(-64))))};
}

// Goes over [p, end), at least sixteen bytes, while they are ASCII and two-byte
// sequences (the words of Cyrillic with spaces, digits and punctuation between),
// sixteen at a time, the last sixteen overlapping what went before. Returns end when
// all were, or the start of the sequence where that ends, for the byte-wise checks.
const std::uint8_t* skip_one_and_two_byte_runs(const std::uint8_t* p, const std::uint8_t* end) {
    unsigned carry = 0;  // the step before ended with a lead
    while (end - p >= 16) {
        const ByteKinds k = kinds_of(p);
        if ((k.ascii | k.lead | k.continuation) != 0xFFFFU || k.continuation != (((k.lead << 1) | carry) & 0xFFFFU))
            return p - carry;
        carry = k.lead >> 15;
        p += 16;
    }
    if (p == end) return p - carry;
    // The bytes before p are whole sequences, so a lead among them that ends just
    // before p is the carry, and nothing else there needs a look.
    const std::uint8_t* last = end - 16;
    const ByteKinds k = kinds_of(last);
    const unsigned unchecked = 0xFFFFU & ~((1U << (p - last)) - 1);
    if (((k.ascii | k.lead | k.continuation) & unchecked) != unchecked ||
        ((k.continuation ^ (k.lead << 1)) & unchecked) != 0 || (k.lead & 0x8000U) != 0)
        return p - carry;
    return end;
}
#endif

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto* end = p + bytes.size();
    // Short ASCII texts (ids, kinds, numbers) in two overlapping loads.
    if (bytes.size() >= 4 && bytes.size() < 8) {
        std::uint32_t head;
        std::uint32_t tail;
        std::memcpy(&head, p, 4);
        std::memcpy(&tail, end - 4, 4);
        if (((head | tail) & 0x80808080U) == 0) return true;
    }
    while (p < end) {
#if defined(__SSE2__)
        if (end - p >= 16) {
            const std::uint8_t* stop = skip_one_and_two_byte_runs(p, end);
            if (stop == end) return true;
            if (stop != p) {
                p = stop;
                continue;
            }
        }
#endif
        // Runs of ASCII and runs of two-byte letters (Cyrillic above all) are the
        // common cases; check eight bytes of them at a time.
        if (end - p >= 8) {
            const std::uint64_t w = load8(p);
            const std::uint64_t high = w & high_bits;
            if (high == 0 || four_pairs(w)) {
                p += 8;
                continue;
            }
            // The ASCII bytes before the first other one.
            if (const int ascii = std::countr_zero(high) / 8; ascii > 0) {
                p += ascii;
                continue;
            }
        } else if (bytes.size() >= 8 && (load8(end - 8) & high_bits) == 0) {
            return true;  // the last eight bytes, the rest among them, are ASCII
        }
        const std::uint8_t b = *p;
        if (b < 0x80) {
            ++p;
            continue;
        }
        auto cont = [&](std::ptrdiff_t i) { return (p[i] & 0xC0) == 0x80; };
        if (b >= 0xC2 && b <= 0xDF) {
            if (end - p < 2 || !cont(1)) return false;
            p += 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            if (end - p < 3 || !cont(1) || !cont(2)) return false;
            if (b == 0xE0 && p[1] < 0xA0) return false;   // overlong
            if (b == 0xED && p[1] >= 0xA0) return false;  // surrogate
            p += 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            if (end - p < 4 || !cont(1) || !cont(2) || !cont(3)) return false;
            if (b == 0xF0 && p[1] < 0x90) return false;   // overlong
            if (b == 0xF4 && p[1] >= 0x90) return false;  // past U+10FFFF
            p += 4;
        } else {
            return false;
        }
    }
    return true;
}

std::string_view utf8_prefix(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
    return text.substr(0, bytes);
}

}  // namespace kestrova::models
