#include "window/download_file_name.hpp"

#include <algorithm>

namespace kestrova::window {

std::string download_file_name(const std::string& suggested) {
    std::string name = suggested;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '/' || c == '\\' || c == '\0'; }, '_');
    // "." and ".." name folders, and a leading dot would hide the file.
    const auto first = name.find_first_not_of(". ");
    name = first == std::string::npos ? std::string() : name.substr(first);
    const auto last = name.find_last_not_of(' ');
    name = last == std::string::npos ? std::string() : name.substr(0, last + 1);
    return name.empty() ? std::string("файл") : name;
}

}  // namespace kestrova::window
