/*
 * Hands the lesson's own rules to the general archive code and turns its results into a logged
 * reason and a bool. Packing passes is_compressed_media, unpacking passes choose_lesson_entries.
 */
#include "lesson/lesson_archive.hpp"

#include "archive/extract_archive.hpp"
#include "archive/pack_folder.hpp"
#include "lesson/lesson_archive_choice.hpp"
#include "lesson/media_types.hpp"

#include <spdlog/spdlog.h>

namespace kestrova::lesson {

bool zip_directory(const std::string& folder, const std::string& archive_path,
                   const archive::ProgressCallback& progress) {
    const auto result = archive::pack_folder(folder, archive_path, progress, is_compressed_media);
    if (!result) {
        spdlog::warn("Ошибка упаковки");
        spdlog::warn("{}", result.reason());
    }
    return result.ok();
}

bool extract_zip_to_directory(const std::string& archive_path, const std::string& folder,
                              const archive::ProgressCallback& progress) {
    // choose_lesson_entries goes in as a callback: it is given the archive's contents and fills
    // the set of entries to take, or refuses the archive with an error that ends up in the log
    // below.
    const auto result = archive::extract_archive(archive_path, folder, {}, progress, choose_lesson_entries);
    if (!result) {
        spdlog::error("Ошибка при распаковке урока");
        spdlog::error("{}", result.reason());
    }
    return result.ok();
}

}  // namespace kestrova::lesson
