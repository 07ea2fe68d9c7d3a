#pragma once
// The drawings kept for what the page shows: a product resource (by its node id), a
// lesson item (by its id) or the blank board. One file each, the canvas's picture
// (see drawing_picture.hpp), written whole. Those of the resources and of the board
// lie in "drawings" beside the lesson folder; those of lesson items in "drawings"
// inside it, so that they travel with the lesson in its archives. Ids are outside
// input (the catalogue, a lesson archive): a file is named by the id's bytes in hex,
// never by the id itself, so no id leads out of the folder.
#include "lesson/drawing_owner.hpp"
#include "lesson/kept_aside.hpp"
#include "lesson/lesson_folders.hpp"
#include "models/expected.hpp"
#include "models/value.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace kestrova::lesson {

// Longer ids get no drawing: their names would not fit a file name.
inline constexpr std::size_t longest_drawing_id = 100;

// An item's drawing relative to the lesson folder, "drawings/{hex of id}.png", as a
// lesson archive names it too; none for an id that can have no drawing.
std::optional<std::string> item_drawing_name(std::string_view item_id);

// The names item_drawing_name gives the items of the forest, at every depth.
std::unordered_set<std::string> item_drawing_names(const models::List& lesson_nodes);

// Whether a path relative to the lesson folder is an item's drawing set aside as
// damaged: the user's only copy of it, never stray.
bool is_set_aside_item_drawing(std::string_view relative);

// What reading a drawing found.
struct DrawingRead {
    enum class Found {
        none,        // no drawing is kept
        picture,     // the picture, checked whole
        set_aside,   // the file did not load and was moved aside, as set_aside_as
        unreadable,  // the file did not load and could not be moved aside either
    };
    Found found = Found::none;
    std::string picture;
    std::string set_aside_as;  // the new file name
    std::string reason;        // why the file did not load
};

class DrawingStore {
public:
    explicit DrawingStore(LessonFolders folders) : folders_(std::move(folders)) {}

    // The owner's file; none when the owner can have no drawing.
    [[nodiscard]] std::optional<std::filesystem::path> file_of(const DrawingOwner& owner) const;
    [[nodiscard]] DrawingRead read(const DrawingOwner& owner) const;
    // Keeps the picture as the owner's drawing, after checking it; never over a file
    // that is there and does not load.
    [[nodiscard]] models::Status write(const DrawingOwner& owner, std::string_view picture) const;
    // The owner keeps no drawing any more; none kept is no failure.
    [[nodiscard]] models::Status remove(const DrawingOwner& owner) const;
    // Moves the owner's drawing where deleted things wait for an undo (kept_aside.hpp);
    // none when there is none or it could not be moved (logged).
    [[nodiscard]] std::optional<KeptFile> keep_aside(const DrawingOwner& owner) const;

private:
    LessonFolders folders_;
};

}  // namespace kestrova::lesson
