/*
 * Feeds the relative path and the bytes of each regular file into one running hash and writes the
 * result as hex. The list is sorted first, since directory order is unspecified and would
 * otherwise change the version.
 */
#include "ui/toolkit/asset_version.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <vector>

namespace kestrova::ui::toolkit {
namespace {

// FNV-1a, 64 bits: a cache key, not a defence against anyone.
class Digest {
public:
    void add(std::string_view bytes) {
        for (const char c : bytes) {
            // The cast stops a negative char from being sign-extended, which would flip the upper
            // 56 bits as well.
            value_ ^= static_cast<unsigned char>(c);
            value_ *= 0x100000001b3ull;
        }
    }
    [[nodiscard]] std::uint64_t value() const { return value_; }

private:
    // With no files nothing is added, so an empty folder gives "cbf29ce484222325".
    std::uint64_t value_ = 0xcbf29ce484222325ull;
};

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
    Digest digest;
    std::array<char, 64 * 1024> buffer{};
    for (const auto& file : files_under(folder)) {
        // The name's end is marked, so "ab"+"c" and "a"+"bc" differ.
        digest.add(file);
        // The explicit length matters: a view made from "\0" alone would be empty.
        digest.add(std::string_view("\0", 1));
        std::ifstream in(folder / file, std::ios::binary);
        while (in) {
            in.read(buffer.data(), buffer.size());
            // The last read is usually short; gcount() keeps stale buffer bytes out.
            digest.add(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
        }
        digest.add(std::string_view("\0", 1));
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string text(16, '0');
    const std::uint64_t value = digest.value();
    // The lowest four bits go last, so leading zeros stay.
    for (int i = 0; i < 16; ++i) text[15 - i] = hex[(value >> (4 * i)) & 0xF];
    return text;
}

}  // namespace kestrova::ui::toolkit
