/*
 * Draws every character from the generator the caller passes in, so one started from a fixed seed
 * gives a repeatable series of ids.
 */
#include "lesson/item_ids.hpp"

#include <array>

namespace kestrova::lesson {

std::string new_item_id(std::mt19937& random) {
    static constexpr std::array<std::string_view, 5> run{id_consonants, id_vowels, id_digits, id_consonants, id_vowels};
    std::string id;
    id.reserve(2 * run.size());
    for (int repeat = 0; repeat < 2; ++repeat) {
        for (std::string_view letters : run) {
            // Both bounds are inclusive, hence the minus one: for the five vowels the index runs
            // from 0 to 4.
            std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
            id.push_back(letters[pick(random)]);
        }
    }
    return id;
}

std::mt19937& item_id_random() {
    static std::mt19937 random{std::random_device{}()};
    return random;
}

}  // namespace kestrova::lesson
