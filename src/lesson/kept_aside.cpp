/*
 * Moves files by rename into a folder of numbered names and back. A KeptFile holds both paths and
 * is all that put_back or delete_kept needs, since nothing is remembered here between calls. File
 * system errors arrive as error codes and end in the log.
 */
#include "lesson/kept_aside.hpp"

#include <spdlog/spdlog.h>

#include <system_error>

namespace kestrova::lesson {

namespace fs = std::filesystem;

// "/data/lesson" gives "/data/deleted". The path must come without a trailing slash, or
// parent_path strips only the slash and the result lies inside the lesson folder.
fs::path kept_aside_folder(const std::string& user_directory) {
    return fs::path(user_directory).parent_path() / "deleted";
}

std::optional<KeptFile> keep_aside(const fs::path& folder, const fs::path& file) {
    std::error_code failed;
    fs::create_directories(folder, failed);
    if (!failed) {
        // Two items' files may share a name; the first free number keeps them apart.
        for (unsigned number = 1; number < 100000; ++number) {
            fs::path kept = folder / (std::to_string(number) + "-" + file.filename().string());
            if (fs::exists(fs::symlink_status(kept, failed))) continue;
            // On POSIX a rename silently replaces a file at the target, hence the search for a
            // free name first. One failed rename ends the search.
            fs::rename(file, kept, failed);
            if (!failed) return KeptFile{file, std::move(kept)};
            break;
        }
    }
    spdlog::error("Файл удалённого элемента не отложен: {}", file.string());
    if (failed) spdlog::error("{}", failed.message());
    return std::nullopt;
}

bool put_back(const KeptFile& file) {
    std::error_code failed;
    // Without this test the rename could overwrite a newer file that took the place meanwhile.
    if (fs::exists(fs::symlink_status(file.original, failed))) {
        spdlog::error("Файл не возвращён: на его месте уже есть другой: {}", file.original.string());
        return false;
    }
    fs::rename(file.kept, file.original, failed);
    if (!failed) return true;
    spdlog::error("Файл не возвращён: {}", file.original.string());
    spdlog::error("{}", failed.message());
    return false;
}

void delete_kept(const KeptFile& file) {
    std::error_code failed;
    fs::remove(file.kept, failed);
    if (!failed) return;
    spdlog::error("Ошибка удаления {}", file.kept.string());
    spdlog::error("{}", failed.message());
}

void delete_all_kept(const fs::path& folder) {
    std::error_code failed;
    if (!fs::exists(fs::symlink_status(folder, failed))) return;
    fs::remove_all(folder, failed);
    if (!failed) return;
    spdlog::error("Ошибка удаления {}", folder.string());
    spdlog::error("{}", failed.message());
}

}  // namespace kestrova::lesson
