/*
 * Checks an installer against the detached Ed25519 signature lying beside it. The hex key is
 * decoded and made into an OpenSSL key first, then the ".sig" file is read, and only then is the
 * installer mapped and verified in one call. Each stage returns its own failure text, so the first
 * thing that goes wrong decides the answer, and an empty status means the signature matched. The
 * unique_ptr deleters and the mapping's destructor release everything on each of those early
 * returns.
 */
#include "update/installer_signature.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <memory>
#include <optional>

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

// Turns 64 hex digits of either case into 32 bytes. Any other length, the empty string included,
// or a single character outside the hex digits gives nullopt, never a partly filled key.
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
        // The first digit of a pair is the high half: "a7" gives 10 * 16 + 7 = 167.
        bytes[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return bytes;
}

// The file mapped read-only: Ed25519 reads the message twice, and the mapping keeps
// a large installer out of the heap.
class MappedFile {
public:
    explicit MappedFile(const fs::path& file) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        struct stat info {};
        if (::fstat(fd, &info) == 0) {
            size_ = static_cast<std::size_t>(info.st_size);
            // mmap refuses a length of zero, so an empty file is not mapped and still counts as
            // readable. A mapping outlives its descriptor, which is why the descriptor can be
            // closed straight after.
            void* data = size_ == 0 ? nullptr : ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
            ok_ = data != MAP_FAILED;
            if (ok_ && data != nullptr) data_ = static_cast<const unsigned char*>(data);
        }
        ::close(fd);
    }
    ~MappedFile() {
        // Only a real mapping is given back; data_ still points at nothing_ when the file was
        // empty or could not be opened or mapped.
        if (data_ != &nothing_) ::munmap(const_cast<unsigned char*>(data_), size_);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    [[nodiscard]] bool ok() const { return ok_; }
    [[nodiscard]] const unsigned char* data() const { return data_; }
    [[nodiscard]] std::size_t size() const { return size_; }

private:
    // Stands in for the data of an empty file, so that data() is never null.
    static constexpr unsigned char nothing_ = 0;
    const unsigned char* data_ = &nothing_;
    std::size_t size_ = 0;
    bool ok_ = false;
};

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

    const MappedFile message(installer);
    if (!message.ok()) return Failure{"установщик не читается"};
    DigestContext context(EVP_MD_CTX_new());
    // Ed25519 hashes inside the algorithm itself, so no digest may be named here: the digest
    // argument stays null.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return Failure{"проверка подписи не началась"};
    }
    // OpenSSL answers 1 for a match, 0 for a mismatch and possibly a negative number for an error,
    // so the test must be against 1 and not for mere truth.
    if (EVP_DigestVerify(context.get(), signature.data(), signature.size(), message.data(), message.size()) != 1) {
        return Failure{"подпись установщика не совпадает"};
    }
    return {};
}

}  // namespace kestrova::update
