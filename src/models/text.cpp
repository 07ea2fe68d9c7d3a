/*
 * Copies long texts into a fresh block, whose first reference the text takes over, and rejects
 * oversized ones.
 */
#include "models/text.hpp"

#include <stdexcept>

namespace kestrova::models {

void Text::set_copy(std::string_view s) {
    TextBlock* block = TextBlock::copy_of(s);
    set_shared(block, block->data(), block->size());
}

void Text::too_long(TextBlock* block) {
    // The throw leaves no text to own this reference.
    block->release();
    throw std::length_error("текст длиннее 4 ГиБ");
}

}  // namespace kestrova::models
