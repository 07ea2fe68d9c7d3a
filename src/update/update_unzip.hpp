#pragma once
// Unpacking the installer archive and starting the installer found in it.
#include "models/expected.hpp"

#include <sys/types.h>

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::update {

// The installer of a system tag ("nix", "win", "darwin") in the update folder, the
// first by name: "*installer.run" or "*installer.app" directly in it, or
// "*installer.exe" in it or any folder below. Links are never taken.
std::optional<std::filesystem::path> find_installer(const std::filesystem::path& folder, std::string_view tag);

// Unpacks the archive into the folder it lies in (every entry kept inside it, no
// links, a bounded size), deletes it, finds the installer for the tag, writes its
// path to out, checks its signature against public_key and starts it with the
// arguments. The installer's process id.
models::Expected<pid_t> unZipUpdate(const std::filesystem::path& archive, std::string_view tag,
                                    std::string_view public_key, std::ostream& out,
                                    const std::vector<std::string>& installer_arguments = {});

}  // namespace kestrova::update
