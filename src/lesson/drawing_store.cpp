/*
 * Turns an owner into one file path and carries checked PNG bytes between that path and the
 * caller. file_of is the gate: read, write, remove and keep_aside begin with it and touch no file
 * when it gives no path. read and write share load_picture, so what counts as a picture that loads
 * is the same for showing it and for replacing it. The store holds only its folders, so the disk
 * is asked anew at each call.
 */
#include "lesson/drawing_store.hpp"

#include "lesson/drawing_picture.hpp"
#include "models/damaged_file.hpp"
#include "models/tree_walk.hpp"
#include "models/whole_file.hpp"

#include <system_error>

namespace kestrova::lesson {
namespace {

namespace fs = std::filesystem;

constexpr const char* drawings_folder = "drawings";

// Two digits a byte, the high half first: the id "a1" has the bytes 0x61 and 0x31 and becomes
// "6131.png". Different ids give different names, and no slash or dot of an id gets through. An id
// at the limit of 100 bytes gives 204 characters.
std::optional<std::string> hex_name(std::string_view id) {
    if (id.empty() || id.size() > longest_drawing_id) return std::nullopt;
    constexpr std::string_view digits = "0123456789abcdef";
    std::string name;
    name.reserve(id.size() * 2 + 4);
    for (const char c : id) {
        // Where char is signed, a byte of a Cyrillic letter is negative, and shifting it
        // unconverted would index outside the digits.
        const auto byte = static_cast<unsigned char>(c);
        name.push_back(digits[byte >> 4]);
        name.push_back(digits[byte & 15]);
    }
    return name + ".png";
}

// The link itself is looked at, not its target, so a dangling link counts as there.
bool is_there(const fs::path& file) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(file, ignored));
}

// The picture the file holds, or why it holds none. Only a regular file is read,
// and none larger than a picture of the canvas can be.
models::Expected<std::string> load_picture(const fs::path& file) {
    std::error_code error;
    // symlink_status reports a link as a link, so a link to a good picture is refused like a
    // folder is.
    const fs::file_status status = fs::symlink_status(file, error);
    if (!fs::is_regular_file(status)) return models::Failure{"не обычный файл"};
    const auto size = fs::file_size(file, error);
    if (error) return models::Failure{error.message()};
    // Tested before the read, so that an oversized file is never brought into memory.
    if (size > largest_drawing_file) return models::Failure{"файл рисунка слишком велик"};
    models::Expected<std::string> bytes = models::read_whole_file(file.string());
    if (!bytes) return bytes;
    if (const models::Status checked = check_drawing_picture(*bytes); !checked) return models::Failure{checked.reason()};
    return bytes;
}

}  // namespace

// Joined with a plain slash rather than a path, because choose_lesson_entries looks the same
// string up among the archive's entries.
std::optional<std::string> item_drawing_name(std::string_view item_id) {
    const std::optional<std::string> name = hex_name(item_id);
    if (!name) return std::nullopt;
    return std::string(drawings_folder) + "/" + *name;
}

// Items without a text id, or with an empty or too long one, add nothing; items sharing an id add
// one name.
std::unordered_set<std::string> item_drawing_names(const models::List& lesson_nodes) {
    std::unordered_set<std::string> names;
    models::walk_tree(lesson_nodes, [&names](const models::Mapping& item) {
        const models::Value id = item.get("id");
        if (!id.is_text()) return;
        if (std::optional<std::string> name = item_drawing_name(id.as_text())) names.insert(std::move(*name));
    });
    return names;
}

// "drawings/6131.png.damaged-1" matches; "drawings/6131.png" does not, and neither does a name in
// a folder below "drawings".
bool is_set_aside_item_drawing(std::string_view relative) {
    const std::string prefix = std::string(drawings_folder) + "/";
    if (!relative.starts_with(prefix)) return false;
    relative.remove_prefix(prefix.size());
    return relative.find('/') == std::string_view::npos && relative.find(".png.damaged-") != std::string_view::npos;
}

std::optional<fs::path> DrawingStore::file_of(const DrawingOwner& owner) const {
    // Without its folders a store must not fall back on the working folder or the root.
    if (folders_.program_directory.empty() || folders_.user_directory.empty()) return std::nullopt;
    switch (owner.kind) {
    case DrawingOwner::Kind::blank_board:
        // No resource can claim this name: "o" and "r" are not hex digits.
        return fs::path(folders_.program_directory) / drawings_folder / "board.png";
    case DrawingOwner::Kind::resource:
        if (const auto name = hex_name(owner.id)) return fs::path(folders_.program_directory) / drawings_folder / *name;
        return std::nullopt;
    case DrawingOwner::Kind::lesson_item:
        if (const auto name = item_drawing_name(owner.id)) return fs::path(folders_.user_directory) / *name;
        return std::nullopt;
    }
    return std::nullopt;
}

// After a successful move aside the owner's path is free, so the next read finds nothing and a
// write can go ahead. When the move fails too, reason holds both causes, joined by "; ".
DrawingRead DrawingStore::read(const DrawingOwner& owner) const {
    const std::optional<fs::path> file = file_of(owner);
    if (!file || !is_there(*file)) return {};
    models::Expected<std::string> picture = load_picture(*file);
    if (picture) return {DrawingRead::Found::picture, std::move(*picture), {}, {}};
    DrawingRead damaged;
    damaged.reason = picture.reason();
    const models::Expected<std::string> aside = models::set_aside_damaged_file(file->string());
    if (!aside) {
        damaged.found = DrawingRead::Found::unreadable;
        damaged.reason += "; " + aside.reason();
        return damaged;
    }
    damaged.found = DrawingRead::Found::set_aside;
    damaged.set_aside_as = fs::path(*aside).filename().string();
    return damaged;
}

models::Status DrawingStore::write(const DrawingOwner& owner, std::string_view picture) const {
    const std::optional<fs::path> file = file_of(owner);
    if (!file) return models::Failure{"у этого ресурса не может быть рисунка: слишком длинный или пустой код"};
    if (const models::Status checked = check_drawing_picture(picture); !checked) return checked;
    // Whatever fails load_picture here, a folder or a link included, stops the write. Moving such
    // a file aside is left to read.
    if (is_there(*file) && !load_picture(*file))
        return models::Failure{"на месте рисунка лежит файл, который не читается: " + file->string()};
    std::error_code error;
    // An existing folder is no error here, so the call needs no test before it.
    fs::create_directories(file->parent_path(), error);
    if (error) return models::Failure{"не удалось создать папку " + file->parent_path().string() + ": " + error.message()};
    return models::write_whole_file(file->string(), picture);
}

models::Status DrawingStore::remove(const DrawingOwner& owner) const {
    const std::optional<fs::path> file = file_of(owner);
    if (!file) return {};
    std::error_code error;
    // An absent file sets no error, which makes removing twice harmless.
    fs::remove(*file, error);
    if (error) return models::Failure{"не удалось удалить " + file->string() + ": " + error.message()};
    return {};
}

std::optional<KeptFile> DrawingStore::keep_aside(const DrawingOwner& owner) const {
    const std::optional<fs::path> file = file_of(owner);
    if (!file || !is_there(*file)) return std::nullopt;
    // Qualified, because the plain name would find this member function. The folder comes from the
    // user directory for every kind of owner, resources and the board included.
    return lesson::keep_aside(kept_aside_folder(folders_.user_directory), *file);
}

}  // namespace kestrova::lesson
