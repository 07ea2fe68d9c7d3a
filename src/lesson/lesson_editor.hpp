#pragma once
// The edits of the user's lesson tree, each written to the lesson file at once; an
// edit the file cannot take is taken back, so the tree shown is the one on disk. The
// editor knows nothing of the page: each edit says what the page should show.
#include "lesson/item_ids.hpp"
#include "lesson/item_moves.hpp"
#include "lesson/kept_aside.hpp"
#include "models/tree_document.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::lesson {

struct Notice {
    std::string text;
    std::string role = "positive";  // or "negative"
    bool multi_line = false;
};

// An item a deletion took out, and where it stood: the id of the item whose children
// held it (empty at the top level) and its position there.
struct RemovedItem {
    models::Value item;
    std::string holder;
    std::size_t position = 0;
};

// What a deletion took, in the order taken: the items and their own files, kept
// aside until the deletion is taken back or made final.
struct Deletion {
    std::vector<RemovedItem> items;
    std::vector<KeptFile> files;
};

// Makes the deletion final: its kept files are deleted for good.
void delete_kept_files(const Deletion& deletion);

struct EditOutcome {
    bool changed = false;                   // the tree changed: refresh its view
    std::optional<Notice> notice;           // a toast to show
    std::string placed;                     // a new item, shown at once while the lesson tab is open
    bool placed_selected_silently = false;  // it becomes the view's selection, raising no event
    std::string expand;                     // open this node so the moved item stays in sight
    bool ask_new_lesson = false;            // the lesson root was to go: ask before a new lesson
    bool failed = false;                    // a received file could not be kept
    std::optional<Deletion> deletion;       // what a deletion took, to be taken back or made final
};

// The toast of an edit whose files could not be written; the tree is then as before.
inline constexpr const char* save_failed_text = "Произошла ошибка при сохранения файла";

class LessonEditor {
public:
    LessonEditor(models::BaseData& lesson, std::string user_directory, std::mt19937& random = item_id_random());

    // The product tree's current node as a resource item; a topic is refused.
    EditOutcome add_resource(const models::BaseData& products, std::string_view selection);
    // A folder at the end of the lesson root, whatever is selected.
    EditOutcome add_folder();
    // A text note with an empty note file of its own.
    EditOutcome add_text_note(std::string_view selection);
    // A received file under the name the user gave it (or a free one like it); a kind
    // the lesson cannot show is dropped and the outcome failed, its notice saying what
    // is taken. The received file is taken over: moved into the lesson folder or removed.
    EditOutcome add_received_file(std::string_view selection, std::string_view sent_name,
                                  const std::filesystem::path& received);
    // The label the rename dialog starts from; none for nothing selected or no label.
    [[nodiscard]] std::optional<std::string> label_to_rename(std::string_view selection) const;
    EditOutcome rename(std::string_view id, std::string_view label);
    // Removes the item and, when no other item refers to it, its own file.
    EditOutcome remove(std::string_view selection);
    // The same, the file kept aside: the outcome's deletion can be taken back
    // (restore) until it is made final (delete_kept_files).
    EditOutcome remove_undoably(std::string_view selection);
    // Puts the deletion's items back where they stood, with their files.
    EditOutcome restore(const Deletion& deletion);
    // An empty lesson: one fresh lesson root.
    EditOutcome start_new_lesson();
    EditOutcome move(std::string_view selection, MoveDirection direction);

    [[nodiscard]] std::string lesson_file() const;

private:
    // The edit's outcome once the lesson file holds the tree; when it cannot be
    // written, the tree before the edit is put back and the outcome is a failure.
    EditOutcome saved(models::List before, EditOutcome done);
    EditOutcome place(std::string_view selection, models::Value item, std::string notice);
    [[nodiscard]] models::List tree_copy() const;
    [[nodiscard]] std::string user_file(std::string_view name) const;

    models::BaseData& lesson_;
    std::string user_directory_;
    std::mt19937& random_;
};

}  // namespace kestrova::lesson
