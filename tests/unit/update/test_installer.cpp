/*
 * Makes installers that the update tests can run: a shell script is written, signed by an external
 * tool with the object's own key pair, and its effect awaited through a marker file. The private
 * key lives in the InstallerKeys object's temporary folder, so signing needs that object alive.
 * Sign a script only after writing it, since a later change would no longer match the signature.
 */
#include "test_installer.hpp"

#include "update_peer.hpp"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>

namespace kestrova::test {

InstallerKeys::InstallerKeys() {
    run_command({KESTROVA_SIGN_INSTALLER, "new-key", dir_.file("key.pem")});
    const std::string command = std::string(KESTROVA_SIGN_INSTALLER) + " public-key '" + dir_.file("key.pem") + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    char buffer[128] = {};
    if (!pipe || std::fgets(buffer, sizeof buffer, pipe.get()) == nullptr) throw std::runtime_error("no public key");
    public_key_ = buffer;
    while (!public_key_.empty() && (public_key_.back() == '\n' || public_key_.back() == '\r')) public_key_.pop_back();
}

void InstallerKeys::sign(const std::filesystem::path& file) const {
    run_command({KESTROVA_SIGN_INSTALLER, "sign", dir_.file("key.pem"), file.string()});
}

void write_installer(const std::filesystem::path& path, const std::filesystem::path& marker,
                     const std::string& extra_commands) {
    // The marker comes last, after the extra commands. The temporary stream closes with this
    // statement, so the script is complete on return.
    std::ofstream(path) << "#!/bin/sh\n" << extra_commands << "\necho installed > '" << marker.string() << "'\n";
}

bool wait_for_file(const std::filesystem::path& path) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        std::error_code ec;
        // The shell creates the marker empty before echo fills it, hence the size test. For a
        // missing file file_size returns the largest value, so ec must be checked too.
        if (std::filesystem::file_size(path, ec) > 0 && !ec) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace kestrova::test
