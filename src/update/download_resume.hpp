#pragma once
// The installer archive's download, blocking: run it off the event loop. An attempt
// resumes from what the file already holds; a failed one is tried again after a
// pause that grows, up to settings.download_attempts attempts.
#include "update/download_progress.hpp"
#include "update/service_settings.hpp"

#include <atomic>
#include <filesystem>
#include <iosfwd>
#include <string>

namespace kestrova::update {

// Every attempt writes "продолжаем загрузку" or "начинаем загрузку с начала" to out,
// and a failed one its failure's text. The file is created once the answer's headers
// are in. An error status is a failed attempt and is never written into the file; a
// server that ignores the range and sends the whole body again (200) restarts the
// file from zero.
bool download_file_resume(const ServiceSettings& settings, const std::string& url, const std::filesystem::path& file,
                          const ProgressReport& progress, const std::atomic<bool>* cancel, std::ostream& out);

}  // namespace kestrova::update
