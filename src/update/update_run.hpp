#pragma once
// One update run, blocking: run it off the event loop.
#include "models/expected.hpp"
#include "update/download_progress.hpp"
#include "update/service_settings.hpp"

#include <sys/types.h>

#include <atomic>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::update {

// The running system's member of a link record and its tag.
struct UpdateSystem {
    std::string_view link_member;  // "LinuxLink", "WinLink", "MacLink"
    std::string_view tag;          // "nix", "win", "darwin"
};
// Nothing on a system that gets no updates.
std::optional<UpdateSystem> running_system();

// Asks for the links, makes home_dir + "/update" anew, downloads "update.zip" into it,
// unpacks it and starts the verified installer with the arguments. Progress is
// reported from this thread. The installer's process id. Once cancel is set the run
// stops; stopped during or after the download, it removes the update folder.
models::Expected<pid_t> start_update(const ServiceSettings& settings, const std::string& uid,
                                     const std::string& home_dir, const ProgressReport& progress,
                                     const std::atomic<bool>* cancel, std::ostream& out,
                                     const std::vector<std::string>& installer_arguments = {});

}  // namespace kestrova::update
