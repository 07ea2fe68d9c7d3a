#include "toolkit/asset_version.hpp"

#include "models/content_digest.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <vector>

namespace kestrova::toolkit {
namespace {

// Relative paths with '/', in a fixed order.
std::vector<std::string> files_under(const std::filesystem::path& folder) {
    std::vector<std::string> files;
    std::error_code error;
    std::filesystem::recursive_directory_iterator it(folder, error);
    for (const std::filesystem::recursive_directory_iterator end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error)) files.push_back(it->path().lexically_relative(folder).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

std::string asset_version(const std::filesystem::path& folder) {
    models::ContentDigest digest;
    std::array<char, 64 * 1024> buffer{};
    for (const auto& file : files_under(folder)) {
        // The name's end is marked, so "ab"+"c" and "a"+"bc" differ.
        digest.add(file);
        digest.add(std::string_view("\0", 1));
        std::ifstream in(folder / file, std::ios::binary);
        while (in) {
            in.read(buffer.data(), buffer.size());
            digest.add(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
        }
        digest.add(std::string_view("\0", 1));
    }
    return digest.hex();
}

}  // namespace kestrova::toolkit
