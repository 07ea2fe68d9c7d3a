/*
 * Carries out one update run from start to finish on the calling thread and ends either with the
 * installer's process id or with a failure text. The links are fetched and the address for the
 * running system is picked first, so a failure there leaves the update folder untouched. Only then
 * is the folder made anew, the archive downloaded into it and handed to unZipUpdate.
 */
#include "update/update_run.hpp"

#include "update/download_resume.hpp"
#include "update/service_answers.hpp"
#include "update/service_client.hpp"
#include "update/update_unzip.hpp"

#include <filesystem>
#include <stdexcept>

namespace kestrova::update {

std::optional<UpdateSystem> running_system() {
#if defined(__linux__)
    return UpdateSystem{"LinuxLink", "nix"};
#elif defined(_WIN32)
    return UpdateSystem{"WinLink", "win"};
#elif defined(__APPLE__)
    return UpdateSystem{"MacLink", "darwin"};
#else
    return std::nullopt;
#endif
}

models::Expected<pid_t> start_update(const ServiceSettings& settings, const std::string& uid,
                                     const std::string& home_dir, const ProgressReport& progress,
                                     const std::atomic<bool>* cancel, std::ostream& out,
                                     const std::vector<std::string>& installer_arguments) {
    namespace fs = std::filesystem;
    const std::string folder = home_dir + "/update";
    nlohmann::json links;
    try {
        links = getFiles(settings, uid, cancel);
    } catch (const std::exception& e) {
        return models::Failure{std::string("ссылки на обновление не получены: ") + e.what()};
    }
    const auto system = running_system();
    if (!system) return models::Failure{"для этой системы обновлений нет"};
    std::string address;
    try {
        address = link_of(links, system->link_member);
    } catch (const std::runtime_error& e) {
        return models::Failure{e.what()};
    }

    std::error_code ec;
    // Leftovers must go because unZipUpdate takes the first matching installer by name, so one
    // from an earlier run could be started instead. A folder that does not exist is no error here.
    fs::remove_all(folder, ec);
    if (ec) return models::Failure{"папку обновления не удалить: " + ec.message()};
    fs::create_directories(folder, ec);
    if (ec) return models::Failure{"папку обновления не создать: " + ec.message()};

    const std::string archive = folder + "/update.zip";
    const bool downloaded = download_file_resume(settings, address, archive, progress, cancel, out);
    // Tested before the download's own result, so a stop is reported as a cancellation whether the
    // download broke off or had just finished.
    if (cancel != nullptr && cancel->load()) {
        // Stopped on purpose: what this run made goes, the partial archive with it.
        fs::remove_all(folder, ec);
        return models::Failure{"загрузка обновления отменена"};
    }
    if (!downloaded) return models::Failure{"архив обновления не загружен"};
    return unZipUpdate(archive, system->tag, settings.installer_public_key, out, installer_arguments);
}

}  // namespace kestrova::update
