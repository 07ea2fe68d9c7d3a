/*
 * Names the one-byte codes that the object stream's reader switches on, together with a version
 * number and two sizes.
 */
#pragma once
// Operation codes of the object stream, version 4.
#include <cstdint>

namespace kestrova::models::op {

inline constexpr std::uint8_t proto = 0x80;
inline constexpr std::uint8_t frame = 0x95;
inline constexpr std::uint8_t stop = 0x2E;
inline constexpr std::uint8_t mark = 0x28;
inline constexpr std::uint8_t memoize = 0x94;
// The argument is an index into the stored values: one byte here, four bytes for long_binget.
inline constexpr std::uint8_t binget = 0x68;
inline constexpr std::uint8_t long_binget = 0x6A;
inline constexpr std::uint8_t none = 0x4E;
inline constexpr std::uint8_t newtrue = 0x88;
inline constexpr std::uint8_t newfalse = 0x89;
// The reader takes one or two bytes as unsigned, the four of binint as signed, and for long1 a
// length byte with at most eight bytes, all little-endian.
inline constexpr std::uint8_t binint1 = 0x4B;
inline constexpr std::uint8_t binint2 = 0x4D;
inline constexpr std::uint8_t binint = 0x4A;
inline constexpr std::uint8_t long1 = 0x8A;
// Its eight bytes are big-endian, unlike the other numbers.
inline constexpr std::uint8_t binfloat = 0x47;
// The three text codes differ in the width of the length before the bytes: one, four or eight.
inline constexpr std::uint8_t short_text = 0x8C;
inline constexpr std::uint8_t text = 0x58;
inline constexpr std::uint8_t long_text = 0x8D;
inline constexpr std::uint8_t empty_list = 0x5D;
inline constexpr std::uint8_t append = 0x61;
inline constexpr std::uint8_t appends = 0x65;
inline constexpr std::uint8_t empty_dict = 0x7D;
inline constexpr std::uint8_t setitem = 0x73;
inline constexpr std::uint8_t setitems = 0x75;
inline constexpr std::uint8_t empty_set = 0x8F;
inline constexpr std::uint8_t additems = 0x90;
inline constexpr std::uint8_t empty_tuple = 0x29;
inline constexpr std::uint8_t stack_global = 0x93;
inline constexpr std::uint8_t newobj = 0x81;
inline constexpr std::uint8_t build = 0x62;

inline constexpr std::uint8_t version = 4;
inline constexpr std::size_t frame_target = 64 * 1024;
inline constexpr std::size_t batch_size = 1000;

}  // namespace kestrova::models::op
