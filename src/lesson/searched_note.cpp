/*
 * Turns an item's note file into text for the index, and builds a signature that changes when that
 * text may have changed. Both find the file through the same helper, which goes through
 * file_inside with the user's folder. A note that cannot be used gives empty text instead of an
 * error, so the caller has no failure to handle.
 */
#include "lesson/searched_note.hpp"

#include "lesson/note_text.hpp"
#include "lesson/user_files.hpp"
#include "models/whole_file.hpp"
#include "search/text_folding.hpp"

#include <spdlog/spdlog.h>

#include <filesystem>
#include <optional>
#include <system_error>

namespace kestrova::lesson {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> note_file(const SearchedItem& item, const std::string& user_directory) {
    if (item.note_url.empty()) return std::nullopt;
    return file_inside(user_directory, item.note_url);
}

}  // namespace

search::PageText searched_note_text(const SearchedItem& item, const std::string& user_directory) {
    const std::optional<fs::path> file = note_file(item, user_directory);
    if (!file) return {};
    std::error_code error;
    if (!fs::is_regular_file(*file, error)) return {};
    // The size is checked before reading, so an oversized note is not loaded into memory. A failed
    // size query is turned away here too.
    if (fs::file_size(*file, error) > largest_note || error) return {};
    models::Expected<std::string> read = models::read_whole_file(file->string());
    if (!read) {
        spdlog::warn("Заметка не прочитана для поиска по уроку: {}", file->string());
        spdlog::warn("{}", read.reason());
        return {};
    }
    // The mark is compared with the content just read: an upload rewritten since by the editor
    // goes on to the HTML reader below, while in one still plain a "<b>" is text and not a tag.
    if (is_plain_text_mark_of(item.plain_text_mark, *read)) {
        search::PageText text;
        text.body = search::normalised_text(*read);
        return text;
    }
    search::PageText text = search::visible_text(*read, {.max_bytes = largest_note, .max_depth = 512});
    if (text.outcome != search::TextOutcome::taken) {
        spdlog::warn("Заметка слишком глубоко вложена, в поиск по уроку вошло только её название: {}", file->string());
        // What was gathered before the reader stopped is dropped, so a note goes in whole or not
        // at all.
        return {};
    }
    return text;
}

std::string searched_item_signature(const SearchedItem& item, const std::string& user_directory) {
    // The separator keeps neighbouring fields apart: label "ab" with address "c" must differ from
    // "a" with "bc".
    std::string signature = item.label + '\x1f' + item.note_url + '\x1f' + item.plain_text_mark;
    const std::optional<fs::path> file = note_file(item, user_directory);
    if (!file) return signature;
    std::error_code error;
    const auto size = fs::file_size(*file, error);
    // The "-" stands where size and time would be, so a file that appears or vanishes changes the
    // signature.
    if (error) return signature + "\x1f-";
    const auto changed = fs::last_write_time(*file, error);
    if (error) return signature + "\x1f-";
    return signature + '\x1f' + std::to_string(size) + '\x1f' +
           std::to_string(changed.time_since_epoch().count());
}

}  // namespace kestrova::lesson
