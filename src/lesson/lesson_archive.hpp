#pragma once
// Lesson archives: the user's lesson folder packed into one ZIP file and back.
// Failures are logged here; callers only learn whether it worked.
#include "archive/archive_progress.hpp"

#include <string>

namespace kestrova::lesson {

bool zip_directory(const std::string& folder, const std::string& archive_path,
                   const archive::ProgressCallback& progress = {});

// Only the lesson file, the bookmark file and the files the lesson's items name come
// in (see choose_lesson_entries); nothing of the folder changes unless every one of
// them came out whole.
bool extract_zip_to_directory(const std::string& archive_path, const std::string& folder,
                              const archive::ProgressCallback& progress = {});

}  // namespace kestrova::lesson
