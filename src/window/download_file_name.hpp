#pragma once
#include <string>

namespace kestrova::window {

// The name the save dialog proposes for a download: the server's suggestion reduced to a
// plain file name, so it can never point into another folder.
std::string download_file_name(const std::string& suggested);

}  // namespace kestrova::window
