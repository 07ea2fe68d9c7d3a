// Feeds arbitrary bytes as an archive entry's name to the mapping that places the
// entry below the folder it is unpacked into. A name either maps to a relative path
// of plain names that stays inside that folder, or is refused.
#include "archive/entry_name.hpp"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

void check_contained(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos) std::abort();
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string_view part = std::string_view(path).substr(start, end - start);
        if (part.empty() || part == "." || part == "..") std::abort();
        start = end + 1;
    }
    const std::filesystem::path folder = "/lesson/my_lesson";
    const auto placed = (folder / path).lexically_normal();
    if (placed.lexically_relative(folder).begin()->string() == "..") std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    const auto path = kestrova::archive::contained_entry_path(name);
    if (!path) return 0;
    check_contained(*path);
    return 0;
}
