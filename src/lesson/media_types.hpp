#pragma once
// Which kind of lesson item an uploaded file becomes, by its extension.
#include "lesson/lesson_item_kinds.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::lesson {

struct MediaType {
    MediaKind kind;
    std::vector<std::string_view> extensions;
};

// The kinds in the order they are tried; the first whose list holds the extension wins.
const std::vector<MediaType>& media_types();

// The part of the name from its last dot on; none when the only dot is the first
// character, or there is no dot.
std::string_view file_extension(std::string_view name);

// The kind the file's extension selects, compared exactly (".JPG" selects nothing).
std::optional<MediaKind> media_kind_of(std::string_view file_name);

// The extensions the upload box offers, each of a kind above: not every one of the
// table (no ".gif", ".svg", ".aac" or ".htm"), but ".jpg" as well as ".jpeg".
const std::vector<std::string_view>& upload_box_extensions();

// What the upload box takes, said to the user about a file it refuses: "Загружаются
// только картинки (.jpeg, .jpg, .png), видео (…), звук (…) и тексты (…)".
std::string upload_box_takes_text();

// Pictures, video and audio whose formats are compressed already: deflate gains
// nothing on them. SVG (text) and WAV (raw samples) are not.
bool is_compressed_media(std::string_view file_name);

}  // namespace kestrova::lesson
