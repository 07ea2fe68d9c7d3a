/*
 * Creates a folder path and reports failure both in the log and in the result.
 */
#include "app/folders.hpp"

#include <spdlog/spdlog.h>

#include <filesystem>
#include <system_error>

namespace kestrova::app {

bool make_folder(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // A second look at the path covers a non-folder already standing there.
    if (ec || !std::filesystem::is_directory(path)) {
        spdlog::error("Не удалось создать папку {}", path);
        spdlog::error("{}", ec ? ec.message() : "на этом месте не папка");
        return false;
    }
    return true;
}

}  // namespace kestrova::app
