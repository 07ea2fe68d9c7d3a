#include "update/installer_start.hpp"

#include <spawn.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <system_error>

extern char** environ;

namespace kestrova::update {

models::Status start_installer(const std::filesystem::path& installer) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::permissions(installer, fs::perms::owner_exec, fs::perm_options::add, ec);
    if (ec) return models::Failure{"установщику не дать права на запуск: " + ec.message()};

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return models::Failure{"запуск установщика не подготовлен"};
    // The listening socket and the log file stay with this program.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::string path = installer.string();
    char* argv[] = {path.data(), nullptr};
    pid_t child = 0;
    const int error = posix_spawn(&child, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return models::Failure{"установщик не запустился: " + std::string(std::strerror(error))};
    return {};
}

}  // namespace kestrova::update
