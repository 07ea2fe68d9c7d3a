#include "update/installer_signature.hpp"

#include <openssl/evp.h>

#include <array>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

namespace kestrova::update {
namespace {

namespace fs = std::filesystem;
using models::Failure;

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct DigestFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestFree>;

std::optional<std::array<unsigned char, 32>> key_bytes(std::string_view hex) {
    std::array<unsigned char, 32> bytes{};
    if (hex.size() != 2 * bytes.size()) return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = digit(hex[2 * i]);
        const int low = digit(hex[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return bytes;
}

std::optional<std::vector<unsigned char>> sha512_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    DigestContext context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha512(), nullptr) != 1) return std::nullopt;
    std::vector<char> buffer(1 << 16);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        if (in.gcount() > 0 && EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(in.gcount())) != 1) {
            return std::nullopt;
        }
    }
    if (in.bad()) return std::nullopt;
    std::vector<unsigned char> digest(EVP_MAX_MD_SIZE);
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &size) != 1) return std::nullopt;
    digest.resize(size);
    return digest;
}

}  // namespace

models::Status verify_installer(const fs::path& installer, std::string_view public_key) {
    const auto key_raw = key_bytes(public_key);
    if (!key_raw) return Failure{"ключ проверки установщика не задан или неверен"};
    std::unique_ptr<EVP_PKEY, KeyFree> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key_raw->data(), key_raw->size()));
    if (!key) return Failure{"ключ проверки установщика неверен"};

    fs::path signature_path = installer;
    signature_path += ".sig";
    std::error_code ec;
    if (!fs::is_regular_file(signature_path, ec)) return Failure{"у установщика нет подписи"};
    // An Ed25519 signature is 64 bytes; anything longer is not one.
    if (fs::file_size(signature_path, ec) != 64 || ec) return Failure{"подпись установщика неверна"};
    std::array<unsigned char, 64> signature{};
    std::ifstream sig_in(signature_path, std::ios::binary);
    if (!sig_in.read(reinterpret_cast<char*>(signature.data()), signature.size())) {
        return Failure{"подпись установщика не читается"};
    }

    const auto digest = sha512_of(installer);
    if (!digest) return Failure{"установщик не читается"};
    DigestContext context(EVP_MD_CTX_new());
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return Failure{"проверка подписи не началась"};
    }
    if (EVP_DigestVerify(context.get(), signature.data(), signature.size(), digest->data(), digest->size()) != 1) {
        return Failure{"подпись установщика не совпадает"};
    }
    return {};
}

}  // namespace kestrova::update
