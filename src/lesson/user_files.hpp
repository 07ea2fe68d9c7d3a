#pragma once
// The files of lesson items inside the user's lesson folder. An item's "url" may come
// from someone else's lesson file, so every file operation on it first makes sure the
// path really lies inside the folder.
#include "models/expected.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::lesson {

// The file url names, when url is an absolute path without ".." whose resolved form,
// symbolic links followed, lies below the folder's resolved form; none otherwise.
std::optional<std::filesystem::path> file_inside(const std::string& folder, std::string_view url);

// Moves a received file into the folder as name, or as the first free "name (k).ext"
// when that is taken; never replaces a file. Gives the name it took. On failure the
// received file is still where it was.
models::Expected<std::string> store_received_file(const std::string& folder, const std::string& name,
                                                  const std::filesystem::path& received);

}  // namespace kestrova::lesson
