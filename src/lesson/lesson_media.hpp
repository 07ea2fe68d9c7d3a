#pragma once
// Pictures, video and audio of lesson items reach the page through a route of the
// local server. It serves a file of the lesson folder only while an item of the
// current lesson names it.
#include "models/value.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace kestrova::lesson {

inline constexpr std::string_view media_route_prefix = "/_media";

// relative_path: plain names below the lesson folder, as the route gives them. True
// when a picture, video or audio item of the lesson names that very file.
bool lesson_names_media_file(const models::List& lesson_nodes, const std::string& user_directory,
                             std::string_view relative_path);

// The page's address of an item's file, or nothing when the file is not in the lesson
// folder (the element then stays empty).
std::optional<std::string> media_address(std::string_view item_url, const std::string& user_directory);

}  // namespace kestrova::lesson
