#pragma once
// Ids of new lesson items: ten characters in two runs of consonant, vowel, digit,
// consonant, vowel, each drawn on its own. Ids are not checked against those in use.
#include <random>
#include <string>
#include <string_view>

namespace kestrova::lesson {

inline constexpr std::string_view id_consonants = "bcdfghjklmnprstvwxyz";
inline constexpr std::string_view id_vowels = "aeiou";
inline constexpr std::string_view id_digits = "0123456789";

std::string new_item_id(std::mt19937& random);

// The process's own generator, seeded once; ids need not be unpredictable.
std::mt19937& item_id_random();

}  // namespace kestrova::lesson
