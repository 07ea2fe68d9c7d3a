/*
 * Reduces a name sent from outside to one plain file name of bounded length, and derives numbered
 * variants of it. Both share a cutting step that shortens the stem, so that the number and a
 * reasonably short extension survive.
 */
#include "lesson/upload_name.hpp"

#include "lesson/media_types.hpp"
#include "models/utf8.hpp"

namespace kestrova::lesson {
namespace {

// U+0000 to U+001F, U+007F and U+0080 to U+009F.
std::string without_controls(std::string_view name) {
    std::string kept;
    kept.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte < 0x20 || byte == 0x7F) continue;
        // In UTF-8, U+0080 to U+009F are 0xC2 followed by 0x80 to 0x9F, so both bytes go together.
        if (byte == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) <= 0x9F) {
            ++i;
            continue;
        }
        kept.push_back(name[i]);
    }
    return kept;
}

// The stem cut so that stem + suffix + extension fits; an extension too long to keep
// is cut with the rest.
std::string fitted(std::string_view name, std::string_view suffix) {
    std::string_view extension = file_extension(name);
    // Half of 255 is 127, so a kept extension leaves the stem at least 129 bytes.
    if (extension.size() + suffix.size() >= max_file_name_bytes / 2) extension = {};
    const std::string_view stem = name.substr(0, name.size() - extension.size());
    // With " (2)" and ".png" the stem may take 255 - 4 - 4 = 247 bytes.
    std::string out(models::utf8_prefix(stem, max_file_name_bytes - suffix.size() - extension.size()));
    out += suffix;
    out += extension;
    return out;
}

}  // namespace

std::optional<std::string> plain_upload_name(std::string_view sent) {
    if (!models::is_valid_utf8(sent)) return std::nullopt;
    if (const auto slash = sent.find_last_of("/\\"); slash != std::string_view::npos) sent.remove_prefix(slash + 1);
    std::string name = without_controls(sent);
    if (name.size() > max_file_name_bytes) name = fitted(name, "");
    // Tested last, since dropping control characters can bring a dot to the front.
    if (name.empty() || name.front() == '.') return std::nullopt;
    return name;
}

std::string numbered_name(std::string_view name, unsigned number) {
    if (number <= 1) return std::string(name);
    return fitted(name, " (" + std::to_string(number) + ")");
}

}  // namespace kestrova::lesson
