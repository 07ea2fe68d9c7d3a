#pragma once
// Packs every regular file below a folder into a ZIP archive, each entry named by its
// path relative to the folder with "/" between names. Entries are deflated, except
// files that are compressed already: those the caller names, and large files whose
// first mebibyte deflate cannot shrink. They are stored, which any ZIP reader reads. Folders get no
// entries of their own. A symbolic link is packed only when it leads to a regular file
// inside the folder; links to folders are not walked. The archive itself is never
// packed, even when it lies inside the folder.
#include "archive/archive_failure.hpp"
#include "archive/archive_progress.hpp"

#include <filesystem>
#include <functional>
#include <string_view>

namespace kestrova::archive {

// Tells by an entry's name that its file is compressed already (a video, a photo).
using AlreadyCompressed = std::function<bool(std::string_view entry_name)>;

// An existing file at archive_path is replaced only when packing succeeds.
ArchiveResult pack_folder(const std::filesystem::path& folder, const std::filesystem::path& archive_path,
                          const ProgressCallback& progress = {}, const AlreadyCompressed& already_compressed = {});

}  // namespace kestrova::archive
