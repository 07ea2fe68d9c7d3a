#pragma once
// The files of deleted lesson items while the deletion can still be taken back: moved
// into a folder beside the lesson folder (outside it, so that neither an archive nor
// the stray-file clean-up sees them), put back by an undo, deleted for good after.
// Nothing kept there outlives the run: the exit empties the folder, and so does the
// next start after a run that could not.
#include <filesystem>
#include <optional>
#include <string>

namespace kestrova::lesson {

struct KeptFile {
    std::filesystem::path original;
    std::filesystem::path kept;
};

// The folder beside the lesson folder where deleted items' files wait.
std::filesystem::path kept_aside_folder(const std::string& user_directory);

// Moves the file into the folder under a name no other kept file has; none when it
// could not be moved (the failure is logged; the file is then where it was).
std::optional<KeptFile> keep_aside(const std::filesystem::path& folder, const std::filesystem::path& file);

// Moves the file back to its place; false (logged) when that place is taken or the
// move failed, the file then staying kept.
bool put_back(const KeptFile& file);

// Deletes the kept file for good.
void delete_kept(const KeptFile& file);

// Deletes everything kept in the folder.
void delete_all_kept(const std::filesystem::path& folder);

}  // namespace kestrova::lesson
