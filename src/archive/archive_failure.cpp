/*
 * Adds errno's text to the caller's words, so nothing may change errno beforehand.
 */
#include "archive/archive_failure.hpp"

#include <cerrno>
#include <cstring>

namespace kestrova::archive {

ArchiveResult system_failure(const std::string& what) {
    return {ArchiveError::file_system, what + ": " + std::strerror(errno)};
}

}  // namespace kestrova::archive
