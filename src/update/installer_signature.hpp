#pragma once
// Proof that an installer comes from the maker unaltered: beside it lies its
// signature, the file's name with ".sig" added, 64 bytes of Ed25519 over the
// SHA-512 digest of the installer (so a large installer is never read whole).
// scripts/sign-installer makes it.
#include "models/expected.hpp"

#include <filesystem>
#include <string_view>

namespace kestrova::update {

// public_key: the raw Ed25519 key as 64 hex digits.
models::Status verify_installer(const std::filesystem::path& installer, std::string_view public_key);

}  // namespace kestrova::update
