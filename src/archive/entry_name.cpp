/*
 * Rebuilds an entry name from its acceptable parts alone, in one pass from left to right.
 */
#include "archive/entry_name.hpp"

namespace kestrova::archive {

namespace {

bool is_drive(std::string_view part) {
    return part.size() == 2 && part[1] == ':' &&
           ((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z'));
}

}  // namespace

// ".." is dropped, not resolved: "C:\docs\..\a.txt" becomes "docs/a.txt", not "a.txt".
std::optional<std::string> contained_entry_path(std::string_view entry_name) {
    std::string out;
    bool first = true;
    std::size_t start = 0;
    // The bound includes size() itself, so an empty name or a trailing separator gives one last
    // empty part, which is dropped.
    while (start <= entry_name.size()) {
        std::size_t end = entry_name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = entry_name.size();
        const std::string_view part = entry_name.substr(start, end - start);
        const bool drop = part.empty() || part == "." || part == ".." || (first && is_drive(part));
        first = false;
        if (!drop) {
            if (!out.empty()) out += '/';
            out += part;
        }
        start = end + 1;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace kestrova::archive
