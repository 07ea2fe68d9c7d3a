/*
 * Packs in two phases: list_files collects the name, size and time of each file, then pack_folder
 * hands libzip one callback source per file. Adding an entry only registers it; the bytes are read
 * when zip_close calls file_source with open, read and close commands. The file list and the
 * PackState therefore have to stay in place until zip_close or zip_discard has finished, since the
 * sources hold plain pointers into both. All sources share that one PackState, which adds up
 * progress over the whole archive.
 */
#include "archive/pack_folder.hpp"

#include "archive/compressibility.hpp"

#include <zip.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestrova::archive {

namespace fs = std::filesystem;

namespace {

// The level Info-ZIP uses by default: a fair balance of time and size.
constexpr zip_uint32_t deflate_level = 6;
// Progress is reported at least this often while a large file is read.
constexpr std::uint64_t progress_step = 1u << 20;

// Size and time are those seen during the walk; the file is opened again only when its entry is
// written.
struct PackedFile {
    std::string entry_name;  // relative, "/" separated
    fs::path source;         // the regular file whose bytes are packed
    std::uint64_t size = 0;
    time_t modified = 0;
};

// report has to be set before tell runs, because tell dereferences it unchecked; it may point to
// an empty callback, which then silences all reports.
struct PackState {
    ArchiveProgress progress;
    const ProgressCallback* report = nullptr;
    std::uint64_t last_reported = 0;

    // With always false, a report needs at least 1,048,576 new bytes since the last one: after a
    // report at 3,000,000 bytes the next comes at 4,048,576 or later.
    void tell(bool always) {
        if (*report && (always || progress.bytes_done - last_reported >= progress_step)) {
            last_reported = progress.bytes_done;
            (*report)(progress);
        }
    }
};

// Feeds one file to libzip, read only when libzip writes its entry, so at most one
// file is open at a time.
struct FileSource {
    const PackedFile* file = nullptr;
    // Borrowed, like file; only the descriptor and the error belong to the source.
    PackState* state = nullptr;
    int fd = -1;
    zip_error_t error{};
};

// libzip drives this with one command at a time. A return of -1 means failure, and libzip then
// asks for the details with ZIP_SOURCE_ERROR, so each failing branch records them in source->error
// first.
zip_int64_t file_source(void* user_data, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* source = static_cast<FileSource*>(user_data);
    switch (command) {
        case ZIP_SOURCE_OPEN: {
            // The final name is not followed: a file swapped for a link since the walk is not read.
            source->fd = ::open(source->file->source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            struct stat st {};
            // The type is checked on the opened descriptor, not on the path, so the answer holds
            // for the very file that will be read.
            if (source->fd < 0 || ::fstat(source->fd, &st) != 0 || !S_ISREG(st.st_mode)) {
                zip_error_set(&source->error, ZIP_ER_OPEN, errno);
                if (source->fd >= 0) ::close(source->fd);
                source->fd = -1;
                return -1;
            }
            return 0;
        }
        case ZIP_SOURCE_READ: {
            for (;;) {
                const ssize_t n = ::read(source->fd, data, length);
                if (n >= 0) {
                    // Counts bytes as read from disk, before compression, to match bytes_total,
                    // which is a sum of file sizes. Zero tells libzip that the file has ended.
                    source->state->progress.bytes_done += static_cast<std::uint64_t>(n);
                    source->state->tell(false);
                    return n;
                }
                // A read interrupted by a signal has taken nothing and is tried again.
                if (errno != EINTR) {
                    zip_error_set(&source->error, ZIP_ER_READ, errno);
                    return -1;
                }
            }
        }
        case ZIP_SOURCE_CLOSE:
            if (source->fd >= 0) ::close(source->fd);
            source->fd = -1;
            ++source->state->progress.files_done;
            source->state->tell(true);
            return 0;
        case ZIP_SOURCE_STAT: {
            // The macro checks that libzip's buffer can hold a zip_stat_t and otherwise sets the
            // error and yields null.
            auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &source->error);
            if (st == nullptr) return -1;
            zip_stat_init(st);
            st->size = source->file->size;
            st->mtime = source->file->modified;
            // libzip takes over only the fields flagged here.
            st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            return sizeof(*st);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&source->error, data, length);
        // The last command a source gets. It ends the ownership that began with new in
        // pack_folder, and closes a descriptor still open if no close command came before.
        case ZIP_SOURCE_FREE:
            if (source->fd >= 0) ::close(source->fd);
            zip_error_fini(&source->error);
            delete source;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_READABLE;
        default:
            zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

// Compares whole names rather than characters: /data/ab is not inside /data/a, because "ab"
// differs from "a". The folder itself does not count as inside. Both paths must be canonical, or
// ".." and links would make the comparison meaningless.
bool lies_inside(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty()) continue;  // the trailing "" of a path ending in "/"
        if (p == path.end() || *p != *f) return false;
    }
    return p != path.end();
}

// Device and inode together name a file whatever path leads to it, so the archive is recognised
// through a link or another spelling too.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool known = false;
};

// An archive that does not exist yet gives known = false, and list_files then has nothing to leave
// out.
FileIdentity identity_of(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {st.st_dev, st.st_ino, true};
}

// Every file to pack, found from the top down.
ArchiveResult list_files(const fs::path& root, const FileIdentity& archive, std::vector<PackedFile>& out) {
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
    if (ec) return {ArchiveError::file_system, "не удалось прочитать папку " + root.string() + ": " + ec.message()};
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return {ArchiveError::file_system, "не удалось прочитать папку " + root.string() + ": " + ec.message()};
        const fs::path& path = it->path();
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return system_failure("не удалось прочитать " + path.string());
        fs::path source = path;
        if (S_ISLNK(st.st_mode)) {
            std::error_code link_ec;
            source = fs::canonical(path, link_ec);
            // A link that is broken or leads outside the folder is passed over without failing the
            // pack. The second lstat replaces the link's own data with the target's, so the checks
            // and the size below concern the target; a link to a folder drops out at the
            // regular-file check.
            if (link_ec || !lies_inside(source, root) || ::lstat(source.c_str(), &st) != 0) continue;
        }
        if (!S_ISREG(st.st_mode)) continue;
        if (archive.known && st.st_dev == archive.device && st.st_ino == archive.inode) continue;
        // The entry is named after the link's place in the folder, while the bytes come from its
        // target.
        out.push_back({path.lexically_relative(root).generic_string(), std::move(source),
                       static_cast<std::uint64_t>(st.st_size), st.st_mtime});
    }
    return {};
}

// Copies the text, because libzip's string belongs to the archive handle and is gone after
// zip_discard.
std::string zip_reason(zip_t* zip) { return zip_strerror(zip); }

ArchiveResult write_empty_archive(const fs::path& archive_path) {
    // The end-of-directory record alone: signature, then zero counts, sizes and offsets.
    static constexpr char record[22] = {'P', 'K', 5, 6};
    const int fd = ::open(archive_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return system_failure("не удалось создать архив " + archive_path.string());
    const bool written = ::write(fd, record, sizeof record) == static_cast<ssize_t>(sizeof record);
    // close comes first in the condition so that the descriptor is released even after a failed
    // write; its own result counts too, as some file systems report write errors only there.
    if (::close(fd) != 0 || !written) return system_failure("не удалось записать архив " + archive_path.string());
    return {};
}

}  // namespace

ArchiveResult pack_folder(const fs::path& folder, const fs::path& archive_path, const ProgressCallback& progress,
                          const AlreadyCompressed& already_compressed) {
    std::error_code ec;
    // list_files compares resolved link targets with this root, so it has to be canonical as well.
    const fs::path root = fs::canonical(folder, ec);
    if (ec || !fs::is_directory(root, ec)) {
        return {ArchiveError::file_system, "нет папки " + folder.string()};
    }
    std::vector<PackedFile> files;
    // The walk ends before libzip creates anything, so neither a new archive nor its temporary
    // file can get into the list.
    if (auto listed = list_files(root, identity_of(archive_path), files); !listed) return listed;

    PackState state;
    state.report = &progress;
    state.progress.files_total = files.size();
    for (const auto& f : files) state.progress.bytes_total += f.size;

    // libzip writes no file for an archive without entries; an empty folder still gets one.
    if (files.empty()) return write_empty_archive(archive_path);

    int open_error = 0;
    zip_t* zip = zip_open(archive_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &open_error);
    if (zip == nullptr) {
        zip_error_t error;
        zip_error_init_with_code(&error, open_error);
        ArchiveResult result{ArchiveError::file_system,
                             "не удалось создать архив " + archive_path.string() + ": " + zip_error_strerror(&error)};
        zip_error_fini(&error);
        return result;
    }
    for (const auto& file : files) {
        auto* source_state = new FileSource{&file, &state, -1, {}};
        zip_error_init(&source_state->error);
        zip_source_t* source = zip_source_function(zip, file_source, source_state);
        if (source == nullptr) {
            // No source exists to send ZIP_SOURCE_FREE, so the state is released by hand here.
            zip_error_fini(&source_state->error);
            delete source_state;
            ArchiveResult result{ArchiveError::file_system, zip_reason(zip)};
            zip_discard(zip);
            return result;
        }
        const zip_int64_t index =
            zip_file_add(zip, file.entry_name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        // The caller's verdict comes first and spares the look into the file's contents when it
        // already says compressed.
        const bool store = (already_compressed && already_compressed(file.entry_name)) ||
                           !deflate_pays_off(file.source, file.size);
        if (index < 0 ||
            zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), store ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                     store ? 0 : deflate_level) != 0) {
            // zip_file_add takes over the source only when it succeeds. After a failure it is
            // still ours to free; after a success zip_discard frees it, and a second free would be
            // an error.
            if (index < 0) zip_source_free(source);
            ArchiveResult result{ArchiveError::file_system, file.entry_name + ": " + zip_reason(zip)};
            zip_discard(zip);
            return result;
        }
    }
    // A first report with the totals known and nothing done yet, before the long work starts.
    if (state.report && *state.report) (*state.report)(state.progress);
    // libzip writes everything here, into a temporary file renamed over the archive at the end.
    if (zip_close(zip) != 0) {
        ArchiveResult result{ArchiveError::file_system,
                             "не удалось записать архив " + archive_path.string() + ": " + zip_reason(zip)};
        // A failed zip_close leaves the handle open, so it still has to be discarded, after the
        // reason has been read from it.
        zip_discard(zip);
        return result;
    }
    return {};
}

}  // namespace kestrova::archive
