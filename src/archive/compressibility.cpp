#include "archive/compressibility.hpp"

#include <zlib.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace kestrova::archive {

namespace {

constexpr std::uint64_t smallest_tested = 64u << 10;
constexpr std::size_t sample_size = 1u << 20;
// Deflate must save at least this share of the sample.
constexpr double least_saving = 0.03;

std::size_t read_sample(const std::filesystem::path& file, unsigned char* buffer, std::size_t wanted) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 0;
    std::size_t got = 0;
    while (got < wanted) {
        const ssize_t n = ::read(fd, buffer + got, wanted - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return got;
}

}  // namespace

bool deflate_pays_off(const std::filesystem::path& file, std::uint64_t size) {
    if (size < smallest_tested) return true;
    const std::size_t wanted = size < sample_size ? static_cast<std::size_t>(size) : sample_size;
    const auto sample = std::make_unique_for_overwrite<unsigned char[]>(wanted);
    const std::size_t got = read_sample(file, sample.get(), wanted);
    if (got < smallest_tested) return true;

    // Only the compressed length matters: the output goes round one small buffer. The
    // sample goes in by pieces, so plain text, which halves at once, is told early.
    z_stream stream{};
    if (deflateInit2(&stream, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return true;
    unsigned char out[64 << 10];
    constexpr std::size_t piece = 64u << 10;
    std::size_t fed = 0;
    std::size_t compressed = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        const bool last = got - fed <= piece;
        stream.next_in = sample.get() + fed;
        stream.avail_in = static_cast<uInt>(last ? got - fed : piece);
        fed += stream.avail_in;
        do {
            stream.next_out = out;
            stream.avail_out = sizeof out;
            status = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            compressed += sizeof out - stream.avail_out;
        } while (status == Z_OK && stream.avail_out == 0);
        if (last) break;
        if (status == Z_OK && fed >= 2 * piece && stream.total_out * 2 < fed) break;
    }
    const bool finished = status == Z_STREAM_END || status == Z_OK;
    deflateEnd(&stream);
    if (!finished) return true;
    if (fed < got) return true;  // shrank by half on its first pieces
    return static_cast<double>(compressed) <= static_cast<double>(got) * (1.0 - least_saving);
}

}  // namespace kestrova::archive
