/*
 * Unpacks a ZIP archive in stages, so that a bad one is found out before any file is moved into
 * the target. The archive's directory becomes a list of entries with contained paths and declared
 * sizes; each entry is then unpacked into a scratch folder and its real size held against the
 * declared one. After that the ways into the target are checked, and only then are the files
 * renamed into place. One Unpacking object carries the open archive, the counts and the copy
 * buffer through all entries. The first failure ends the work, and destructors close the archive
 * and remove the scratch folder.
 */
#include "archive/extract_archive.hpp"

#include "archive/entry_name.hpp"

#include <zip.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace kestrova::archive {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t copy_buffer_size = 256 * 1024;
// Within a file, progress is told about once per MiB rather than after every buffer.
constexpr std::uint64_t progress_step = 1u << 20;

// Discarding closes the archive without writing anything back, which suits one opened read-only.
struct ZipCloser {
    void operator()(zip_t* zip) const { zip_discard(zip); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;
using ZipFileHandle = std::unique_ptr<zip_file_t, ZipFileCloser>;

// The index finds the data again, since the contained path may differ from the stored name. The
// size is only what the directory claims until unpack_entry has counted the bytes.
struct Entry {
    zip_uint64_t index = 0;
    std::string path;  // contained, relative, "/" separated
    std::uint64_t size = 0;
};

// A folder removed with everything in it when the unpacking ends, whatever its outcome.
class ScratchFolder {
public:
    explicit ScratchFolder(fs::path path) : path_(std::move(path)) {}
    // The error_code overload keeps the destructor from throwing on a failed removal, which is
    // ignored.
    ~ScratchFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // A copy would remove the folder while the other object still used it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    [[nodiscard]] const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// For /data/course the pattern is /data/.course.unpacking-XXXXXX. mkdtemp writes the final name
// over the X's, hence the writable, null-terminated copy, and creates the folder. It stands beside
// the target because rename cannot cross file systems.
std::optional<fs::path> make_scratch_beside(const fs::path& target) {
    std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".unpacking-XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) return std::nullopt;
    return fs::path(name.data());
}

// When zip_open fails there is no archive object to ask for a message, so the text is made from
// the code alone. Trouble with reaching the file or with memory counts as file_system, every other
// code as not_an_archive.
ArchiveResult open_failure(const fs::path& archive_path, int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    const ArchiveError kind =
        (code == ZIP_ER_OPEN || code == ZIP_ER_READ || code == ZIP_ER_NOENT || code == ZIP_ER_MEMORY)
            ? ArchiveError::file_system
            : ArchiveError::not_an_archive;
    return {kind, archive_path.string() + ": " + text};
}

// Unix archivers keep the file mode in the upper 16 bits of the attributes. 0x81A40000 shifts to
// octal 100644, a regular file; 0xA1FF0000 shifts to 120777, a symbolic link, and is refused. A
// kind of 0 means that none was recorded and passes. Attributes that cannot be read refuse the
// entry.
bool is_plain_file_entry(zip_t* zip, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0) return false;
    if (system != ZIP_OPSYS_UNIX) return true;  // other systems keep no file kinds there
    const mode_t kind = static_cast<mode_t>(attributes >> 16) & S_IFMT;
    return kind == 0 || kind == S_IFREG;
}

// A trailing separator marks a folder whatever system made the archive; without one, the Unix mode
// decides. list_entries must ask this before is_plain_file_entry, which would refuse a folder that
// has a Unix mode.
bool is_folder_entry(zip_t* zip, zip_uint64_t index, std::string_view name) {
    if (!name.empty() && (name.back() == '/' || name.back() == '\\')) return true;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    return zip_file_get_external_attributes(zip, index, 0, &system, &attributes) == 0 && system == ZIP_OPSYS_UNIX &&
           ((attributes >> 16) & S_IFMT) == S_IFDIR;
}

// Reads the directory and checks every entry before anything is written.
ArchiveResult list_entries(zip_t* zip, const ExtractLimits& limits, std::vector<Entry>& out, std::uint64_t& total) {
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    if (count < 0) return {ArchiveError::not_an_archive, zip_strerror(zip)};
    if (static_cast<std::uint64_t>(count) > limits.max_entries) {
        return {ArchiveError::too_large, "в архиве " + std::to_string(count) + " записей, допустимо не больше " +
                                             std::to_string(limits.max_entries)};
    }
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        zip_stat_t st;
        // libzip sets a bit in valid for each field it filled in; the name and size are read below
        // only when theirs are set.
        if (zip_stat_index(zip, i, 0, &st) != 0 || (st.valid & ZIP_STAT_NAME) == 0 || (st.valid & ZIP_STAT_SIZE) == 0) {
            return {ArchiveError::damaged_entry, "запись " + std::to_string(i) + ": " + zip_strerror(zip)};
        }
        const std::string_view name = st.name;
        if (is_folder_entry(zip, i, name)) continue;  // folders are made as their files need them
        if (!is_plain_file_entry(zip, i)) {
            return {ArchiveError::forbidden_entry, std::string(name) + ": запись не является обычным файлом"};
        }
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && st.encryption_method != ZIP_EM_NONE) {
            return {ArchiveError::forbidden_entry, std::string(name) + ": запись зашифрована"};
        }
        auto path = contained_entry_path(name);
        // A name such as "../.." leaves no path, so the entry is passed over and adds nothing to
        // the total.
        if (!path) continue;
        total += st.size;
        // The size is also tested alone because the sum can wrap. With a limit of 100 and a total
        // of 60, a claimed size of 2^64 - 10 brings the total round to 50, and only the first test
        // refuses it.
        if (st.size > limits.max_total_bytes || total > limits.max_total_bytes) {
            return {ArchiveError::too_large,
                    "распакованный архив больше допустимых " + std::to_string(limits.max_total_bytes) + " байт"};
        }
        // The archive's order is kept; extract_archive relies on it to let the last of several
        // equal paths win.
        out.push_back({i, std::move(*path), st.size});
    }
    return {};
}

// write may take fewer bytes than asked or be interrupted by a signal, so the loop goes on from
// where it stopped. After false, errno still holds the reason for system_failure.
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

// The pointers borrow from extract_archive's locals and arguments, which must outlive this object.
struct Unpacking {
    zip_t* zip = nullptr;
    const ExtractLimits* limits = nullptr;
    const ProgressCallback* report = nullptr;
    ArchiveProgress progress;
    std::uint64_t last_reported = 0;
    std::vector<char> buffer = std::vector<char>(copy_buffer_size);

    // The callback may be empty and is tested first. Passing true skips the byte threshold, so the
    // end of a small file is still told.
    void tell(bool always) {
        if (*report && (always || progress.bytes_done - last_reported >= progress_step)) {
            last_reported = progress.bytes_done;
            (*report)(progress);
        }
    }
};

ArchiveResult unpack_entry(Unpacking& work, const Entry& entry, const fs::path& destination) {
    std::error_code ec;
    // Folder entries were left out of the list, so each file makes its own parents here.
    fs::create_directories(destination.parent_path(), ec);
    if (ec) return {ArchiveError::file_system, "не удалось создать папку для " + entry.path + ": " + ec.message()};
    ZipFileHandle in(zip_fopen_index(work.zip, entry.index, 0));
    if (!in) return {ArchiveError::damaged_entry, entry.path + ": " + zip_strerror(work.zip)};
    // Entries with equal paths reach the same file, and O_TRUNC lets the later one replace the
    // earlier. O_NOFOLLOW refuses a link standing at the final name.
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
            // The result is built before close, which could change errno.
            ArchiveResult result = system_failure("не удалось записать " + entry.path);
            ::close(fd);
            return result;
        }
        work.progress.bytes_done += static_cast<std::uint64_t>(n);
        work.tell(false);
    }
    // close may be the first to report a failed write, so its answer counts as well.
    if (::close(fd) != 0) return system_failure("не удалось записать " + entry.path);
    // The loop has already refused a surplus; this catches a shortfall, such as 80 bytes where 100
    // were declared.
    if (written != entry.size) return {ArchiveError::damaged_entry, entry.path + ": запись обрывается"};
    ++work.progress.files_done;
    work.tell(true);
    return {};
}

bool flush_to_disk(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool flushed = ::fsync(fd) == 0;
    // close stands first so that the descriptor is released even when fsync failed.
    return ::close(fd) == 0 && flushed;
}

// A file can be moved to target/path only if every folder on the way is a real folder
// (a link would lead the file out of the target) and no folder stands at its place.
ArchiveResult check_way_in(const fs::path& target, const std::string& path) {
    // For "a/b.txt" this looks at target/a, which must be a folder, then at target/a/b.txt, which
    // must not be one. lstat does not follow links, so a link in place of "a" is refused, while
    // one at the last name passes: rename replaces the link itself.
    fs::path at = target;
    const fs::path relative(path);
    for (auto part = relative.begin(); part != relative.end(); ++part) {
        at /= *part;
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0) {
            // Where nothing stands, nothing can stand further down either; the missing folders are
            // made before the move.
            if (errno == ENOENT) return {};
            return system_failure("не удалось проверить " + at.string());
        }
        const bool last = std::next(part) == relative.end();
        if (last ? S_ISDIR(st.st_mode) : !S_ISDIR(st.st_mode)) {
            return {ArchiveError::file_system, at.string() + ": на месте файла из архива стоит другой объект"};
        }
    }
    return {};
}

}  // namespace

ArchiveResult extract_archive(const fs::path& archive_path, const fs::path& target_folder, const ExtractLimits& limits,
                              const ProgressCallback& progress) {
    int open_error = 0;
    // ZIP_CHECKCONS asks libzip for stricter consistency checks, and an archive failing them is
    // not opened.
    ZipHandle zip(zip_open(archive_path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &open_error));
    if (!zip) return open_failure(archive_path, open_error);

    std::vector<Entry> entries;
    std::uint64_t total = 0;
    if (auto listed = list_entries(zip.get(), limits, entries, total); !listed) return listed;

    std::error_code ec;
    fs::create_directories(target_folder, ec);
    // With links resolved, the scratch folder is made beside the real folder and not beside a link
    // to it, which might be on another disk.
    const fs::path target = fs::weakly_canonical(target_folder, ec);
    if (ec) return {ArchiveError::file_system, "нет папки " + target_folder.string() + ": " + ec.message()};
    const auto room = fs::space(target, ec);
    // When the free room cannot be learnt the work goes on, and a full disk then shows up as a
    // failed write.
    if (!ec && total > room.available) {
        return {ArchiveError::too_large, "распакованному архиву нужно " + std::to_string(total) +
                                             " байт, на диске свободно " + std::to_string(room.available)};
    }
    const auto scratch_path = make_scratch_beside(target);
    if (!scratch_path) return system_failure("не удалось создать временную папку рядом с " + target.string());
    // From here on, every return removes the scratch folder.
    const ScratchFolder scratch(*scratch_path);

    Unpacking work;
    work.zip = zip.get();
    work.limits = &limits;
    work.report = &progress;
    work.progress.files_total = entries.size();
    work.progress.bytes_total = total;
    work.tell(true);
    std::vector<const Entry*> moves;  // the last entry of each name wins, as it would on disk
    std::unordered_set<std::string> seen;
    // Going backwards, the first sight of a path is its last entry: for a, b, a the moves are the
    // last a, then b. Each path is moved once, since a second rename would find its scratch file
    // gone. The pointers hold because entries no longer changes.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (seen.insert(it->path).second) moves.push_back(&*it);
    }
    // Unpacking runs forwards, so the scratch file of a repeated path ends up with the last
    // entry's bytes.
    for (const Entry& entry : entries) {
        if (auto unpacked = unpack_entry(work, entry, scratch.path() / entry.path); !unpacked) return unpacked;
    }
    // All ways are checked before the first move, so an obstacle found here leaves the target's
    // files untouched.
    for (const Entry* entry : moves) {
        if (auto clear = check_way_in(target, entry->path); !clear) return clear;
    }
    for (const Entry* entry : moves) {
        const fs::path destination = target / entry->path;
        const fs::path unpacked = scratch.path() / entry->path;
        fs::create_directories(destination.parent_path(), ec);
        if (ec) return {ArchiveError::file_system, "не удалось создать папку для " + entry->path + ": " + ec.message()};
        // A file that replaces one of the target is on disk before it does, so a power
        // cut cannot leave it empty; new files need no such care and are not slowed.
        if (fs::exists(fs::symlink_status(destination, ec)) && !flush_to_disk(unpacked)) {
            return system_failure("не удалось записать на диск " + entry->path);
        }
        if (::rename(unpacked.c_str(), destination.c_str()) != 0) {
            return system_failure("не удалось перенести " + entry->path);
        }
    }
    return {};
}

}  // namespace kestrova::archive
