#include "ui/lesson/received_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace kestrova::ui {
namespace {

std::string failure_text(int error) { return std::strerror(error); }

// Writes every byte, across short writes and interruptions; 0 or the error.
int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

}  // namespace

models::Expected<std::filesystem::path> write_received_file(const std::string& folder, std::string_view bytes) {
    // A leading dot: upload names may not start with one, so none can meet this file.
    std::string name = folder + "/.upload-XXXXXX";
    std::vector<char> pattern(name.begin(), name.end());
    pattern.push_back('\0');
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return models::Failure{failure_text(errno)};
    name.assign(pattern.data());
    int error = write_all(fd, bytes);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        ::unlink(name.c_str());
        return models::Failure{failure_text(error)};
    }
    return std::filesystem::path(name);
}

}  // namespace kestrova::ui
