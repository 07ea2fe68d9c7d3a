#include "models/whole_file.hpp"
#include "models/file_descriptor.hpp"
#include "models/huge_pages.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestrova::models {

namespace {

constexpr std::string_view temporary_infix = ".tmp-";
constexpr std::size_t temporary_suffix_size = 6;  // the XXXXXX that mkstemp fills in

// Reads errno, so call it before anything else that may overwrite it, such as close or unlink.
std::string system_reason(std::string_view what, const std::string& path) {
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// The mask the process creates files with, read without changing it (umask() would
// change it for every thread meanwhile).
mode_t creation_mask() {
    FileDescriptor fd(::open("/proc/self/status", O_RDONLY | O_CLOEXEC));
    char text[4096];
    const ssize_t n = fd.get() < 0 ? -1 : ::read(fd.get(), text, sizeof text - 1);
    if (n > 0) {
        text[n] = '\0';
        if (const char* line = std::strstr(text, "\nUmask:")) return static_cast<mode_t>(std::strtoul(line + 8, nullptr, 8));
    }
    return 077;  // unknown: the safe side
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // write may take fewer bytes than asked: if it takes 4 of 10, the next round offers the
        // other 6.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

Status write_whole_file(const std::string& path, std::string_view bytes) {
    const std::filesystem::path target(path);
    std::string pattern = path + std::string(temporary_infix) + std::string(temporary_suffix_size, 'X');
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    FileDescriptor fd(::mkstemp(name.data()));
    if (fd.get() < 0) return Failure{system_reason("не удалось создать временный файл для", path)};
    const std::string temp(name.data());

    auto fail = [&](std::string_view what) {
        std::string reason = system_reason(what, path);
        ::close(fd.release());
        ::unlink(temp.c_str());
        return Failure{std::move(reason)};
    };
    // Keep the permissions of the file being replaced; a new file gets those the
    // process's mask leaves, as open() would give it.
    struct stat old_stat {};
    const mode_t mode = ::stat(path.c_str(), &old_stat) == 0 ? (old_stat.st_mode & 07777) : (0666 & ~creation_mask());
    if (::fchmod(fd.get(), mode) != 0) return fail("не удалось задать права");
    if (!write_all(fd.get(), bytes)) return fail("не удалось записать");
    if (::fsync(fd.get()) != 0) return fail("не удалось сбросить на диск");
    if (::close(fd.release()) != 0) {
        std::string reason = system_reason("не удалось закрыть", path);
        ::unlink(temp.c_str());
        return Failure{std::move(reason)};
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        std::string reason = system_reason("не удалось заменить", path);
        ::unlink(temp.c_str());
        return Failure{std::move(reason)};
    }
    // The rename itself must survive a power cut too.
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

Expected<std::string> read_whole_file(const std::string& path) {
    // Without O_NONBLOCK a FIFO with no writer would block the open for good; a
    // regular file reads the same either way.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) return Failure{system_reason("не удалось открыть", path)};
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return Failure{system_reason("не удалось прочитать", path)};
    if (!S_ISREG(st.st_mode)) return Failure{"не обычный файл: " + path};
    // Room for the size fstat gave; only a file that has grown since makes the text
    // grow, so a big file is neither copied again nor given twice its memory.
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    advise_huge_pages(bytes.data(), bytes.capacity());
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    char more[4096];
    while (true) {
        // Once the text is full, reads go to the side buffer. For a 100-byte file the first read
        // may fill all 100, and the next returns 0 and ends the loop; had the file grown by 20,
        // those would be appended and done would be 120.
        const bool full = done == bytes.size();
        const ssize_t n = full ? ::read(fd.get(), more, sizeof more)
                               : ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Failure{system_reason("не удалось прочитать", path)};
        }
        if (n == 0) break;
        if (full) bytes.append(more, static_cast<std::size_t>(n));
        done += static_cast<std::size_t>(n);
    }
    // Cuts the zero filling left when the file shrank after fstat: 60 bytes read of 100 leave 60.
    bytes.resize(done);
    return bytes;
}

// Call it only while no write of the same path is under way, since that write's temporary file
// matches too and its rename would then fail.
void remove_interrupted_writes(const std::string& path) {
    const std::filesystem::path target(path);
    const std::string prefix = target.filename().string() + std::string(temporary_infix);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // For "a.m" the prefix "a.m.tmp-" has 8 characters, so only names of 14 go on;
        // "a.m.tmp-old_01" passes here but is kept for its underscore.
        if (name.size() != prefix.size() + temporary_suffix_size || !name.starts_with(prefix)) continue;
        const bool made_by_mkstemp = std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                                                 [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        });
        if (made_by_mkstemp) ::unlink(it->path().c_str());
    }
}

}  // namespace kestrova::models
