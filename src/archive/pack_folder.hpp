#pragma once
// Packs every regular file below a folder into a ZIP archive, each entry deflated and
// named by its path relative to the folder with "/" between names. Folders get no
// entries of their own. A symbolic link is packed only when it leads to a regular file
// inside the folder; links to folders are not walked. The archive itself is never
// packed, even when it lies inside the folder.
#include "archive/archive_failure.hpp"
#include "archive/archive_progress.hpp"

#include <filesystem>

namespace kestrova::archive {

// An existing file at archive_path is replaced only when packing succeeds.
ArchiveResult pack_folder(const std::filesystem::path& folder, const std::filesystem::path& archive_path,
                          const ProgressCallback& progress = {});

}  // namespace kestrova::archive
