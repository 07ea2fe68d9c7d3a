#pragma once
// What a text item's file holds. A note holds the editor's HTML. An uploaded ".txt" or
// ".md" file holds plain text, shown character for character, until the editor first
// writes it; from then on it holds the editor's HTML like any note. Its item carries
// a mark of the text it was uploaded with, under "plain_text": the file is plain text
// exactly while it still holds that very text, so one file is always read one way,
// also after a program that knows nothing of the mark has written it.
#include "models/value.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrova::lesson {

inline constexpr std::string_view plain_text_key = "plain_text";

// Larger notes are neither shown nor saved: the page's link takes no larger message,
// and a refusal is said, where a cut note would be lost without a word.
inline constexpr std::size_t largest_note = 12 * 1024 * 1024;

// ".txt" and ".md", in this letter case, as the kinds of uploads are told.
bool is_plain_text_name(std::string_view file_name);

// The item takes the mark of content, its file's text as uploaded.
void mark_plain_text(models::Mapping& item, std::string_view content);
// Whether the item's file, holding content, is still the plain text it was uploaded with.
bool reads_as_plain_text(const models::Mapping& item, std::string_view content);
// The same for the item's mark taken out of the tree, as a worker thread has it.
bool is_plain_text_mark_of(std::string_view mark, std::string_view content);

// The text as the editor's HTML: every character as itself ("<", "&", runs of blanks),
// each line a line of its own.
std::string plain_text_as_html(std::string_view text);

}  // namespace kestrova::lesson
