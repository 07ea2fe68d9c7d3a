/*
 * Unpacks an archive into a folder by way of a scratch folder beside it, so that damaged data is
 * found before a file of the target is replaced. extract_archive opens and checks the archive,
 * picks the entries and tests their total against the limits and the free space. It then unpacks
 * everything into the scratch folder, checks the way to each destination, and only then renames
 * the files into place. ScratchFolder removes the scratch folder on every return and holds a lock
 * on it, which remove_unpacking_leftovers uses to tell a running unpacking from an abandoned one.
 */
#include "archive/extract_archive.hpp"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace kestrova::archive {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t copy_buffer_size = 256 * 1024;
// Bytes written between two progress reports inside one file: 1 MiB.
constexpr std::uint64_t progress_step = 1u << 20;

struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipFileHandle = std::unique_ptr<zip_file_t, ZipFileCloser>;

// For a target named "data" this gives ".data.unpacking-". make_scratch_beside and
// remove_unpacking_leftovers must share it, or leftovers would no longer be recognised.
std::string scratch_prefix(const fs::path& target) { return "." + target.filename().string() + ".unpacking-"; }

// A folder removed with everything in it when the unpacking ends, whatever its outcome.
// It is locked meanwhile, so that a start of the program beside this one can tell it
// from what a killed run left.
class ScratchFolder {
public:
    explicit ScratchFolder(fs::path path) : path_(std::move(path)) {
        lock_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // The lock belongs to the open descriptor, so the system drops it when the process dies,
        // however that happens. Failing to lock does not stop the unpacking.
        if (lock_ >= 0) ::flock(lock_, LOCK_EX | LOCK_NB);
    }
    ~ScratchFolder() {
        std::error_code ec;
        // The folder goes while the lock is still held, so another start does not take a
        // half-removed folder for a leftover.
        fs::remove_all(path_, ec);
        if (lock_ >= 0) ::close(lock_);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    [[nodiscard]] const fs::path& path() const { return path_; }

private:
    fs::path path_;
    int lock_ = -1;
};

// mkdtemp replaces the six X's in place, hence the writable, null-terminated copy. Standing beside
// the target normally puts the folder on the same file system, which rename needs.
std::optional<fs::path> make_scratch_beside(const fs::path& target) {
    std::string pattern = (target.parent_path() / (scratch_prefix(target) + "XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) return std::nullopt;
    return fs::path(name.data());
}

// The chosen entries, and their total against every bound, before anything is written.
ArchiveResult chosen_entries(const ArchiveContents& contents, const ExtractLimits& limits, const EntryChoice& choose,
                             std::vector<const ArchiveEntry*>& out, std::uint64_t& total) {
    std::unordered_set<std::string> chosen;
    if (choose) {
        // The callback fills chosen with paths spelled as in ArchiveEntry::path; those the archive
        // lacks are ignored. Its failure ends the extraction with its own reason. Without a
        // callback every entry is taken.
        if (auto answer = choose(contents, limits, chosen); !answer) return answer;
    }
    const std::uint64_t allowed = limits.allowed_total(contents.archive_bytes());
    for (const ArchiveEntry& entry : contents.entries()) {
        if (choose && !chosen.contains(entry.path)) continue;
        total += entry.size;
        // The size is tested by itself because the sum can wrap: with total 10 and a stated size
        // of 2^64 - 5 the new total is 5, which alone would pass.
        if (entry.size > allowed || total > allowed) {
            return {ArchiveError::too_large, "распакованный архив больше допустимых " + std::to_string(allowed) +
                                                 " байт для архива в " + std::to_string(contents.archive_bytes()) +
                                                 " байт"};
        }
        // The pointers lead into the entries of contents, which therefore has to live as long as
        // this list.
        out.push_back(&entry);
    }
    return {};
}

// write may take only part of the data or be interrupted by a signal, so it repeats until nothing
// is left. On false, errno still tells the cause.
bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// State shared by all entries of one extraction: a single copy buffer, and progress that adds up
// over the files.
struct Unpacking {
    zip_t* zip = nullptr;
    const ExtractLimits* limits = nullptr;
    const ProgressCallback* report = nullptr;
    ArchiveProgress progress;
    std::uint64_t last_reported = 0;
    std::vector<char> buffer = std::vector<char>(copy_buffer_size);

    // Reports at once when always is set, otherwise only after another progress_step of bytes. An
    // empty callback is skipped.
    void tell(bool always) {
        if (*report && (always || progress.bytes_done - last_reported >= progress_step)) {
            last_reported = progress.bytes_done;
            (*report)(progress);
        }
    }
};

// Writes one entry into the scratch folder and compares its real length with the stated one. A
// partial file needs no clean-up here, since ScratchFolder removes it. An archive holding both "a"
// and "a/b" fails at this stage, as "a" cannot be file and folder at once.
ArchiveResult unpack_entry(Unpacking& work, const ArchiveEntry& entry, const fs::path& destination) {
    std::error_code ec;
    fs::create_directories(destination.parent_path(), ec);
    if (ec) return {ArchiveError::file_system, "не удалось создать папку для " + entry.path + ": " + ec.message()};
    ZipFileHandle in(zip_fopen_index(work.zip, entry.index, 0));
    if (!in) return {ArchiveError::damaged_entry, entry.path + ": " + zip_strerror(work.zip)};
    const int fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return system_failure("не удалось создать " + entry.path);
    std::uint64_t written = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(in.get(), work.buffer.data(), work.buffer.size());
        if (n < 0) {
            ArchiveResult result{ArchiveError::damaged_entry, entry.path + ": " + zip_file_strerror(in.get())};
            ::close(fd);
            return result;
        }
        if (n == 0) break;
        written += static_cast<std::uint64_t>(n);
        // The sizes in the directory are outside input too: data beyond them is not written.
        if (written > entry.size) {
            ::close(fd);
            return {ArchiveError::damaged_entry, entry.path + ": данных больше, чем указано в архиве"};
        }
        if (!write_all(fd, work.buffer.data(), static_cast<std::size_t>(n))) {
            // The message is made before close, which could overwrite the errno it reports.
            ArchiveResult result = system_failure("не удалось записать " + entry.path);
            ::close(fd);
            return result;
        }
        work.progress.bytes_done += static_cast<std::uint64_t>(n);
        work.tell(false);
    }
    // close can be the first to report a failed write, so its result counts as well.
    if (::close(fd) != 0) return system_failure("не удалось записать " + entry.path);
    // Too much data was stopped in the loop, so a difference here means that the entry ended
    // early.
    if (written != entry.size) return {ArchiveError::damaged_entry, entry.path + ": запись обрывается"};
    ++work.progress.files_done;
    work.tell(true);
    return {};
}

bool flush_to_disk(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool flushed = ::fsync(fd) == 0;
    // close stands first in the condition so that the descriptor is released even when fsync
    // failed.
    return ::close(fd) == 0 && flushed;
}

// A file can be moved to target/path only if every folder on the way is a real folder
// (a link would lead the file out of the target) and no folder stands at its place.
ArchiveResult check_way_in(const fs::path& target, const std::string& path) {
    fs::path at = target;
    const fs::path relative(path);
    for (auto part = relative.begin(); part != relative.end(); ++part) {
        at /= *part;
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0) {
            // Nothing exists at this step, so nothing can exist below it either, and the rest of
            // the way will be created as real folders.
            if (errno == ENOENT) return {};
            return system_failure("не удалось проверить " + at.string());
        }
        const bool last = std::next(part) == relative.end();
        // lstat does not follow links, so a link in the middle of the way is not a folder and is
        // refused. In the last place a link passes: rename replaces the link itself, not what it
        // points to.
        if (last ? S_ISDIR(st.st_mode) : !S_ISDIR(st.st_mode)) {
            return {ArchiveError::file_system, at.string() + ": на месте файла из архива стоит другой объект"};
        }
    }
    return {};
}

}  // namespace

std::uint64_t ExtractLimits::allowed_total(std::uint64_t archive_bytes) const {
    // The division stands in for a product that could overflow. With a maximum of 1000, a ratio of
    // 10 and a minimum of 200, an archive of 5 bytes may unpack to 200, one of 50 to 500 and one
    // of 150 to 1000. A ratio of 0 is divided as 1 and leaves the minimum.
    const std::uint64_t by_ratio = archive_bytes > max_total_bytes / std::max<std::uint64_t>(max_bytes_per_archive_byte, 1)
                                       ? max_total_bytes
                                       : archive_bytes * max_bytes_per_archive_byte;
    // The maximum is applied last, so it holds even when the minimum is set above it.
    return std::min(max_total_bytes, std::max(by_ratio, min_total_bytes_allowed));
}

ArchiveResult extract_archive(const fs::path& archive_path, const fs::path& target_folder, const ExtractLimits& limits,
                              const ProgressCallback& progress, const EntryChoice& choose) {
    std::unique_ptr<ArchiveContents> contents;
    if (auto opened = ArchiveContents::open(archive_path, limits.max_entries, contents); !opened) return opened;
    std::vector<const ArchiveEntry*> entries;
    std::uint64_t total = 0;
    if (auto chosen = chosen_entries(*contents, limits, choose, entries, total); !chosen) return chosen;

    std::error_code ec;
    fs::create_directories(target_folder, ec);
    // Links in the target's own path are resolved here, so the scratch folder stands beside the
    // real folder and check_way_in judges only what lies inside it.
    const fs::path target = fs::weakly_canonical(target_folder, ec);
    if (ec) return {ArchiveError::file_system, "нет папки " + target_folder.string() + ": " + ec.message()};
    const auto room = fs::space(target, ec);
    // When the free space cannot be found out, the work goes on and a full disk shows up as a
    // write error.
    if (!ec && total > room.available) {
        return {ArchiveError::too_large, "распакованному архиву нужно " + std::to_string(total) +
                                             " байт, на диске свободно " + std::to_string(room.available)};
    }
    const auto scratch_path = make_scratch_beside(target);
    if (!scratch_path) return system_failure("не удалось создать временную папку рядом с " + target.string());
    // Declared before the unpacking starts, so each return below removes the folder and whatever
    // was not moved out of it.
    const ScratchFolder scratch(*scratch_path);

    Unpacking work;
    work.zip = contents->handle();
    work.limits = &limits;
    work.report = &progress;
    work.progress.files_total = entries.size();
    work.progress.bytes_total = total;
    // A first report with nothing done gives the receiver the totals before any data is written.
    work.tell(true);
    for (const ArchiveEntry* entry : entries) {
        if (auto unpacked = unpack_entry(work, *entry, scratch.path() / entry->path); !unpacked) return unpacked;
    }
    // A loop of its own, so that one blocked path stops the extraction before the first file is
    // moved.
    for (const ArchiveEntry* entry : entries) {
        if (auto clear = check_way_in(target, entry->path); !clear) return clear;
    }
    for (const ArchiveEntry* entry : entries) {
        const fs::path destination = target / entry->path;
        const fs::path unpacked = scratch.path() / entry->path;
        fs::create_directories(destination.parent_path(), ec);
        if (ec) return {ArchiveError::file_system, "не удалось создать папку для " + entry->path + ": " + ec.message()};
        // A file that replaces one of the target is on disk before it does, so a power
        // cut cannot leave it empty; new files need no such care and are not slowed.
        if (fs::exists(fs::symlink_status(destination, ec)) && !flush_to_disk(unpacked)) {
            return system_failure("не удалось записать на диск " + entry->path);
        }
        // rename swaps a file in as one step, but the set of files is not one step: if a later
        // move fails, the files moved earlier stay in the target.
        if (::rename(unpacked.c_str(), destination.c_str()) != 0) {
            return system_failure("не удалось перенести " + entry->path);
        }
    }
    return {};
}

// target is used as given, without resolving links, so it should have the same parent and last
// name as the folder extract_archive resolved.
void remove_unpacking_leftovers(const fs::path& target) {
    const std::string prefix = scratch_prefix(target);
    std::error_code ec;
    for (fs::directory_iterator it(target.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The 6 is the length of the suffix that mkdtemp fills in; for "data" a name like
        // ".data.unpacking-a1B2c3" fits.
        if (!name.starts_with(prefix) || name.size() != prefix.size() + 6) continue;
        std::error_code kind_ec;
        // is_directory follows links, so the second test is needed to leave a link to a folder
        // alone.
        if (!it->is_directory(kind_ec) || it->is_symlink(kind_ec)) continue;
        const int lock = ::open(it->path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (lock < 0) continue;
        // A running unpacking holds this lock, and LOCK_NB then fails at once instead of waiting,
        // so its folder is left in place. Getting the lock means that no holder is left, and it is
        // kept until the removal is done.
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0) {
            std::error_code ignored;
            fs::remove_all(it->path(), ignored);
        }
        ::close(lock);
    }
}

}  // namespace kestrova::archive
