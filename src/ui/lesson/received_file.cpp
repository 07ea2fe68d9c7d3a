#include "ui/lesson/received_file.hpp"

#include "models/whole_file.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace kestrova::ui {

models::Expected<std::filesystem::path> write_received_file(const std::string& folder, std::string_view bytes) {
    // A leading dot: upload names may not start with one, so none can meet this file.
    std::string pattern = folder + "/.upload-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int reserved = ::mkstemp(name.data());
    if (reserved < 0) return models::Failure{std::strerror(errno)};
    ::close(reserved);
    const std::string path(name.data());
    if (const models::Status written = models::write_whole_file(path, bytes); !written) {
        ::unlink(path.c_str());
        return models::Failure{written.reason()};
    }
    return std::filesystem::path(path);
}

}  // namespace kestrova::ui
