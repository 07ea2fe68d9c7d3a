#include "lesson/media_types.hpp"

#include <algorithm>

namespace kestrova::lesson {

const std::vector<MediaType>& media_types() {
    static const std::vector<MediaType> table{
        {MediaKind::image, {".png", ".jpg", ".gif", ".svg", ".jpeg"}},
        {MediaKind::video, {".mp4", ".m4v", ".webm"}},
        {MediaKind::audio, {".mp3", ".aac", ".wav", ".ogg"}},
        {MediaKind::text, {".txt", ".md", ".html", ".htm"}},
    };
    return table;
}

std::string_view file_extension(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return name.substr(dot);
}

std::optional<MediaKind> media_kind_of(std::string_view file_name) {
    const std::string_view extension = file_extension(file_name);
    if (extension.empty()) return std::nullopt;
    for (const MediaType& row : media_types())
        if (std::find(row.extensions.begin(), row.extensions.end(), extension) != row.extensions.end()) return row.kind;
    return std::nullopt;
}

bool is_compressed_media(std::string_view file_name) {
    const auto kind = media_kind_of(file_name);
    if (!kind || *kind == MediaKind::text) return false;
    const std::string_view extension = file_extension(file_name);
    return extension != ".svg" && extension != ".wav";
}

}  // namespace kestrova::lesson
