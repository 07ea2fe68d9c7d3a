#pragma once
// Signed test installers: shell scripts that write a marker file, signed with a key
// pair made at test time by scripts/sign-installer.
#include "temp_dir.hpp"

#include <filesystem>
#include <string>

namespace kestrova::test {

class InstallerKeys {
public:
    InstallerKeys();
    [[nodiscard]] const std::string& public_key() const { return public_key_; }
    // Signs the file: its signature is written beside it with ".sig" added.
    void sign(const std::filesystem::path& file) const;

private:
    TempDir dir_;
    std::string public_key_;
};

// A script at `path` that, run, writes "installed" into `marker`.
void write_installer(const std::filesystem::path& path, const std::filesystem::path& marker,
                     const std::string& extra_commands = "");

// Waits up to a few seconds for the file to appear with some content.
bool wait_for_file(const std::filesystem::path& path);

}  // namespace kestrova::test
