/*
 * A table ties file extensions to media kinds, and the lookups walk it in row order. The upload
 * box has its own list of extensions, and the sentence shown for a refused file joins the two: the
 * table gives the grouping and the list gives what is named. An extension offered but absent from
 * the table would therefore be missing from that sentence.
 */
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
    // "a.tar.gz" gives ".gz" and ".png" gives nothing; "photo." gives ".", which no row lists.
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
    // A name of no known kind counts as not compressed, so "a.zip" answers false here.
    if (!kind || *kind == MediaKind::text) return false;
    const std::string_view extension = file_extension(file_name);
    return extension != ".svg" && extension != ".wav";
}

const std::vector<std::string_view>& upload_box_extensions() {
    // The order here is the order inside each pair of brackets in the refusal text.
    static const std::vector<std::string_view> offered{".jpeg", ".jpg", ".png", ".mp3", ".wav", ".ogg",
                                                       ".mp4",  ".m4v", ".webm", ".txt", ".md",  ".html"};
    return offered;
}

std::string upload_box_takes_text() {
    const auto kind_words = [](MediaKind kind) {
        switch (kind) {
            case MediaKind::image: return "картинки";
            case MediaKind::video: return "видео";
            case MediaKind::audio: return "звук";
            case MediaKind::text: return "тексты";
        }
        return "";
    };
    std::vector<std::string> parts;
    for (const MediaType& row : media_types()) {
        std::string listed;
        for (const std::string_view extension : upload_box_extensions()) {
            // The "x" is needed because a name whose only dot comes first has no extension: ".png"
            // alone would select no kind and drop out of the text.
            if (media_kind_of("x" + std::string(extension)) != row.kind) continue;
            listed += (listed.empty() ? "" : ", ") + std::string(extension);
        }
        if (!listed.empty()) parts.push_back(std::string(kind_words(row.kind)) + " (" + listed + ")");
    }
    std::string text = "Загружаются только ";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Only the last part is joined with " и ": four parts read "a, b, c и d", two read "a и
        // b".
        if (i > 0) text += i + 1 == parts.size() ? " и " : ", ";
        text += parts[i];
    }
    return text;
}

}  // namespace kestrova::lesson
