#pragma once
// Proof that an installer comes from the maker unaltered: beside it lies its
// signature, the file's name with ".sig" added: 64 bytes of Ed25519 over the whole
// installer, as `openssl pkeyutl -sign -rawin` makes it (scripts/sign-installer).
#include "models/expected.hpp"

#include <filesystem>
#include <string_view>

namespace kestrova::update {

// public_key: the raw Ed25519 key as 64 hex digits.
models::Status verify_installer(const std::filesystem::path& installer, std::string_view public_key);

}  // namespace kestrova::update
