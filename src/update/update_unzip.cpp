/*
 * Turns a downloaded archive into a started installer: unpack it, delete it, find the installer
 * for the system tag, verify its signature and start it. The order matters, as start_installer is
 * reached only after verify_installer has accepted the same path. Files are unpacked right beside
 * the archive and the search covers whatever lies there, so the caller should provide a folder
 * with nothing else in it.
 */
#include "update/update_unzip.hpp"

#include "archive/extract_archive.hpp"
#include "update/installer_signature.hpp"
#include "update/installer_start.hpp"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace kestrova::update {
namespace {

namespace fs = std::filesystem;

// An installer archive holds one program and a few files beside it.
constexpr archive::ExtractLimits update_limits{.max_entries = 4096, .max_total_bytes = std::uint64_t{4} << 30};

// The bare ending matches too: "installer.run" and "new-installer.run" both pass,
// "installer.run.txt" does not. Case counts.
bool is_installer_name(const fs::path& path, std::string_view ending) {
    const std::string name = path.filename().string();
    return name.size() >= ending.size() && name.ends_with(ending);
}

}  // namespace

std::optional<fs::path> find_installer(const fs::path& folder, std::string_view tag) {
    std::vector<fs::path> found;
    std::error_code ec;
    auto consider = [&](const fs::directory_entry& entry, std::string_view ending, bool is_bundle) {
        // symlink_status describes the link itself rather than its target; plain status would
        // follow it and the test below would never see a link.
        const auto status = entry.symlink_status(ec);
        if (ec || fs::is_symlink(status)) return;
        // A bundle may be a folder or a single file; the other kinds must be regular files.
        if ((is_bundle ? fs::is_directory(status) || fs::is_regular_file(status) : fs::is_regular_file(status)) &&
            is_installer_name(entry.path(), ending)) {
            found.push_back(entry.path());
        }
    };
    if (tag == "nix" || tag == "darwin") {
        const bool bundle = tag == "darwin";
        // The error-code calls do not throw: a failure to open or advance ends the loop, and what
        // was found until then still counts.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            consider(*it, bundle ? "installer.app" : "installer.run", bundle);
        }
    } else if (tag == "win") {
        // With the default options the walk does not descend into linked folders, so it stays
        // within this one.
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            consider(*it, "installer.exe", false);
        }
    } else {
        return std::nullopt;
    }
    if (found.empty()) return std::nullopt;
    // Directory order is unspecified, so the smallest path is taken to make the choice repeatable.
    // Whole paths are compared: "a/z-installer.exe" wins over "b/installer.exe".
    return *std::min_element(found.begin(), found.end());
}

models::Expected<pid_t> unZipUpdate(const fs::path& archive, std::string_view tag, std::string_view public_key,
                                    std::ostream& out, const std::vector<std::string>& installer_arguments) {
    std::error_code ec;
    if (!fs::is_regular_file(archive, ec)) return models::Failure{"архива обновления нет"};
    const fs::path folder = archive.parent_path();
    const auto unpacked = archive::extract_archive(archive, folder, update_limits);
    if (!unpacked) return models::Failure{"архив обновления не распакован: " + unpacked.reason()};
    // The result is not checked: an archive named "update.zip" that stays behind matches none of
    // the installer endings.
    fs::remove(archive, ec);

    const auto installer = find_installer(folder, tag);
    if (!installer) return models::Failure{"в архиве обновления нет установщика"};
    // Written before the signature check, so the path also appears for an installer that is then
    // refused.
    out << installer->generic_string() << std::endl;

    if (auto verified = verify_installer(*installer, public_key); !verified) {
        return models::Failure{"установщик не прошёл проверку: " + verified.reason()};
    }
    return start_installer(*installer, installer_arguments);
}

}  // namespace kestrova::update
