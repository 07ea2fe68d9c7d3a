#pragma once
// The kinds of lesson items and the records that stand for them. Every record carries
// its keys in the order "id", "label", "url", "type", "parent", "icon" and, for
// folders only, "children".
#include "models/value.hpp"

#include <string>
#include <string_view>

namespace kestrova::lesson {

// The kinds an uploaded file can have.
enum class MediaKind { image, video, audio, text };

// The item's "type": "image", "video", "audio" or "text".
std::string_view type_name(MediaKind kind);
// The icon shown before the item's label.
std::string_view icon_of(MediaKind kind);

inline constexpr std::string_view new_folder_label = "Новая папка";
inline constexpr std::string_view note_label = "Текстовая заметка";

// A folder with an empty child list; its parent is set by the next parent refresh.
models::Value folder_item(std::string_view id);
// A resource of the product: its label and server path, and as parent the id of its
// product node's parent until the next parent refresh.
models::Value resource_item(std::string_view id, models::Value label, models::Value url, models::Value parent);
// An uploaded file at path, labelled with the name the user gave it.
models::Value media_item(std::string_view id, std::string_view label, std::string_view path, MediaKind kind);
// A text note whose file is path.
models::Value note_item(std::string_view id, std::string_view path);

}  // namespace kestrova::lesson
