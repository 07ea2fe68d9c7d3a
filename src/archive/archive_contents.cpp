/*
 * Reads a ZIP file's directory through libzip and turns it into a checked list of files, whose
 * data is then read entry by entry. open walks the directory once: a name becomes text, then a
 * contained path; folders are skipped, and a link, device or encrypted file refuses the whole
 * archive. What passes goes into entries_, while by_path_ maps its path to a position there for
 * find. The object owns the libzip handle, so it must outlive the entry pointers it gives out and
 * the files opened through the handle.
 */
#include "archive/archive_contents.hpp"

#include "archive/entry_name.hpp"

#include <zip.h>

#include <sys/stat.h>

namespace kestrova::archive {

namespace fs = std::filesystem;

namespace {

struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipFileHandle = std::unique_ptr<zip_file_t, ZipFileCloser>;

// Sorts libzip's codes in two: trouble reaching the file (open, read, missing, memory) is
// file_system, and the rest means that the content is no usable ZIP. The text is copied into a
// std::string before zip_error_fini, which may free it.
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

// Unix systems keep the file mode in the upper 16 bits of the attributes: mode 0120777 gives
// S_IFLNK and is refused, 0100644 gives S_IFREG and passes. Kind 0 means that none was recorded
// and passes too. Unreadable attributes count as not plain.
bool is_plain_file_entry(zip_t* zip, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0) return false;
    if (system != ZIP_OPSYS_UNIX) return true;  // other systems keep no file kinds there
    const mode_t kind = static_cast<mode_t>(attributes >> 16) & S_IFMT;
    return kind == 0 || kind == S_IFREG;
}

// A trailing separator marks a folder whatever system made the entry; the Unix mode catches
// folders stored without one. open must ask this before is_plain_file_entry, which would refuse a
// folder's mode.
bool is_folder_entry(zip_t* zip, zip_uint64_t index, std::string_view name) {
    if (!name.empty() && (name.back() == '/' || name.back() == '\\')) return true;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    return zip_file_get_external_attributes(zip, index, 0, &system, &attributes) == 0 && system == ZIP_OPSYS_UNIX &&
           ((attributes >> 16) & S_IFMT) == S_IFDIR;
}

// libzip reads a name without the UTF-8 mark as CP437 when asked to follow the
// format strictly, and gives the bytes as stored when asked for them raw: the two
// differ exactly for names without the mark that are not ASCII.
std::optional<std::string> entry_name(zip_t* zip, zip_uint64_t index) {
    const char* raw = zip_get_name(zip, index, ZIP_FL_ENC_RAW);
    const char* strict = zip_get_name(zip, index, ZIP_FL_ENC_STRICT);
    if (raw == nullptr || strict == nullptr) return std::nullopt;
    return entry_name_text(raw, std::string_view(raw) == std::string_view(strict));
}

}  // namespace

ArchiveResult ArchiveContents::open(const fs::path& archive_path, std::uint64_t max_entries,
                                    std::unique_ptr<ArchiveContents>& opened) {
    // opened is assigned only at the very end, so a failed call leaves the caller's pointer as it
    // was.
    int open_error = 0;
    zip_t* zip = zip_open(archive_path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &open_error);
    if (zip == nullptr) return open_failure(archive_path, open_error);
    std::error_code ec;
    const std::uint64_t bytes = fs::file_size(archive_path, ec);
    // The handle gets its owner before the first check, so every early return below discards it.
    // An archive size that cannot be read is kept as 0, which leaves ExtractLimits::allowed_total
    // with its minimum allowance.
    std::unique_ptr<ArchiveContents> contents(new ArchiveContents(zip, ec ? 0 : bytes));

    const zip_int64_t count = zip_get_num_entries(zip, 0);
    if (count < 0) return {ArchiveError::not_an_archive, zip_strerror(zip)};
    if (static_cast<std::uint64_t>(count) > max_entries) {
        return {ArchiveError::too_large,
                "в архиве " + std::to_string(count) + " записей, допустимо не больше " + std::to_string(max_entries)};
    }
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        zip_stat_t st;
        const std::optional<std::string> name = entry_name(zip, i);
        // An entry without a stated size is refused, since the unpacking limits and the check for
        // cut-off data both rest on that size.
        if (!name || zip_stat_index(zip, i, ZIP_FL_ENC_RAW, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0) {
            return {ArchiveError::damaged_entry, "запись " + std::to_string(i) + ": " + zip_strerror(zip)};
        }
        if (is_folder_entry(zip, i, *name)) continue;  // folders are made as their files need them
        if (!is_plain_file_entry(zip, i)) {
            return {ArchiveError::forbidden_entry, *name + ": запись не является обычным файлом"};
        }
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && st.encryption_method != ZIP_EM_NONE) {
            return {ArchiveError::forbidden_entry, *name + ": запись зашифрована"};
        }
        auto path = contained_entry_path(*name);
        // A name with nothing left after cleaning, such as "../..", names no file and is passed
        // over without an error.
        if (!path) continue;
        ArchiveEntry entry{i, std::move(*path), st.size};
        // A repeated path takes over the earlier slot: for a, b, a the list becomes a (index 2), b
        // (index 1), and by_path_ stays right without a change.
        if (auto known = contents->by_path_.find(entry.path); known != contents->by_path_.end()) {
            contents->entries_[known->second] = std::move(entry);
        } else {
            // The position is taken before push_back, when size() is still the index the new entry
            // will get, and the path is copied before the entry is moved away.
            contents->by_path_.emplace(entry.path, contents->entries_.size());
            contents->entries_.push_back(std::move(entry));
        }
    }
    opened = std::move(contents);
    return {};
}

ArchiveContents::~ArchiveContents() { zip_discard(zip_); }

// The pointer stays good for the life of the object, as entries_ does not change after open.
const ArchiveEntry* ArchiveContents::find(std::string_view path) const {
    const auto found = by_path_.find(std::string(path));
    return found == by_path_.end() ? nullptr : &entries_[found->second];
}

ArchiveResult ArchiveContents::read(const ArchiveEntry& entry, std::uint64_t max_bytes, std::string& data) const {
    // Checked first, so that reserve below never asks for more than max_bytes on the word of the
    // archive. On a later failure data may hold part of the entry.
    if (entry.size > max_bytes) {
        return {ArchiveError::too_large, entry.path + ": больше допустимых " + std::to_string(max_bytes) + " байт"};
    }
    ZipFileHandle in(zip_fopen_index(zip_, entry.index, 0));
    if (!in) return {ArchiveError::damaged_entry, entry.path + ": " + zip_strerror(zip_)};
    data.clear();
    data.reserve(static_cast<std::size_t>(entry.size));
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t n = zip_fread(in.get(), buffer, sizeof buffer);
        if (n < 0) return {ArchiveError::damaged_entry, entry.path + ": " + zip_file_strerror(in.get())};
        if (n == 0) break;
        if (data.size() + static_cast<std::size_t>(n) > entry.size) {
            return {ArchiveError::damaged_entry, entry.path + ": данных больше, чем указано в архиве"};
        }
        data.append(buffer, static_cast<std::size_t>(n));
    }
    if (data.size() != entry.size) return {ArchiveError::damaged_entry, entry.path + ": запись обрывается"};
    return {};
}

}  // namespace kestrova::archive
