#pragma once
// One update run, blocking: run it off the event loop.
#include "models/expected.hpp"
#include "update/download_progress.hpp"
#include "update/service_settings.hpp"

#include <atomic>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::update {

// The running system's member of a link record and its tag.
struct UpdateSystem {
    std::string_view link_member;  // "LinuxLink", "WinLink", "MacLink"
    std::string_view tag;          // "nix", "win", "darwin"
};
// Nothing on a system that gets no updates.
std::optional<UpdateSystem> running_system();

// Asks for the links, makes home_dir + "/update" anew, downloads "update.zip" into it,
// unpacks it and starts the verified installer. Progress is reported from this thread.
models::Status start_update(const ServiceSettings& settings, const std::string& uid, const std::string& home_dir,
                            const ProgressReport& progress, const std::atomic<bool>* cancel, std::ostream& out);

}  // namespace kestrova::update
