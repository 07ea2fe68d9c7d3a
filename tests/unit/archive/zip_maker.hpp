/*
 * Builds test archives through libzip and reads archives and folders back into maps for
 * comparison. ZipMaker's add methods only register a source and its attributes; libzip pulls the
 * data when write() closes the archive, so without write() the destructor discards the work. After
 * a successful write() the handle is null and no further entries can be added. folder_contents and
 * archive_entries both key their maps by name, which lets a test compare results without regard to
 * order.
 */
#pragma once
// Writes ZIP archives for tests, hostile ones included: any entry name, any file kind
// in the entry's attributes, and long runs of zeros that are never held in memory.
#include <zip.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

namespace kestrova::test {

class ZipMaker {
public:
    explicit ZipMaker(const std::filesystem::path& path) {
        int error = 0;
        zip_ = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (zip_ == nullptr) throw std::runtime_error("cannot create " + path.string());
    }
    ~ZipMaker() {
        if (zip_ != nullptr) zip_discard(zip_);
    }
    ZipMaker(const ZipMaker&) = delete;
    ZipMaker& operator=(const ZipMaker&) = delete;

    // mode: the Unix file kind and permissions kept in the entry (S_IFLNK for a link).
    ZipMaker& add(const std::string& name, const std::string& content, mode_t mode = S_IFREG | 0644) {
        // libzip takes ownership through the last argument of zip_source_buffer and releases the
        // copy with free(), hence malloc rather than new. The extra byte keeps the request above
        // zero for empty content.
        auto* copy = static_cast<char*>(std::malloc(content.size() + 1));
        std::memcpy(copy, content.data(), content.size());
        zip_source_t* source = zip_source_buffer(zip_, copy, content.size(), 1);
        return add_source(name, source, mode);
    }

    ZipMaker& add_zeros(const std::string& name, std::uint64_t size) {
        auto* state = new Zeros{size, 0};
        zip_source_t* source = zip_source_function(zip_, zeros, state);
        return add_source(name, source, S_IFREG | 0644);
    }

    void write() {
        // A failed zip_close leaves the archive open, so zip_ still serves for the message and for
        // the destructor's discard; after success the handle is gone and must be cleared.
        if (zip_close(zip_) != 0) throw std::runtime_error(zip_strerror(zip_));
        zip_ = nullptr;
    }

private:
    struct Zeros {
        std::uint64_t size;
        std::uint64_t given;
    };

    static zip_int64_t zeros(void* user, void* data, zip_uint64_t length, zip_source_cmd_t command) {
        auto* z = static_cast<Zeros*>(user);
        switch (command) {
            case ZIP_SOURCE_OPEN:
                // libzip may open a source again, so the run starts from zero at each opening.
                z->given = 0;
                return 0;
            case ZIP_SOURCE_READ: {
                // With size 10000 and a length of 4096, successive reads give 4096, 4096, 1808 and
                // then 0, which marks the end.
                const zip_uint64_t n = std::min<zip_uint64_t>(length, z->size - z->given);
                std::memset(data, 0, n);
                z->given += n;
                return static_cast<zip_int64_t>(n);
            }
            case ZIP_SOURCE_CLOSE:
                return 0;
            case ZIP_SOURCE_STAT: {
                auto* st = static_cast<zip_stat_t*>(data);
                zip_stat_init(st);
                st->size = z->size;
                st->valid |= ZIP_STAT_SIZE;
                return sizeof(*st);
            }
            case ZIP_SOURCE_ERROR:
                return 2 * sizeof(int);
            case ZIP_SOURCE_FREE:
                // The state was allocated in add_zeros and belongs to the source, so it goes when
                // libzip frees that.
                delete z;
                return 0;
            case ZIP_SOURCE_SUPPORTS:
                return ZIP_SOURCE_SUPPORTS_READABLE;
            default:
                return -1;
        }
    }

    ZipMaker& add_source(const std::string& name, zip_source_t* source, mode_t mode) {
        const zip_int64_t index = zip_file_add(zip_, name.c_str(), source, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE);
        if (index < 0) {
            // The archive owns the source only once zip_file_add succeeds; on failure it is still
            // the caller's to free.
            zip_source_free(source);
            throw std::runtime_error(zip_strerror(zip_));
        }
        const auto i = static_cast<zip_uint64_t>(index);
        zip_set_file_compression(zip_, i, ZIP_CM_DEFLATE, 1);
        // The upper 16 bits of the attributes hold the Unix mode: S_IFREG | 0644 is 0x81A4 and is
        // stored as 0x81A40000.
        zip_file_set_external_attributes(zip_, i, 0, ZIP_OPSYS_UNIX, static_cast<zip_uint32_t>(mode) << 16);
        return *this;
    }

    zip_t* zip_ = nullptr;
};

// The regular files below a folder, by relative path, with their contents.
inline std::map<std::string, std::string> folder_contents(const std::filesystem::path& folder) {
    std::map<std::string, std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::FILE* f = std::fopen(entry.path().c_str(), "rb");
        std::string bytes;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
        std::fclose(f);
        out[entry.path().lexically_relative(folder).generic_string()] = bytes;
    }
    return out;
}

struct ZipEntry {
    std::string content;
    zip_int32_t method = 0;
};

// Every entry of an archive by name, read back with libzip.
inline std::map<std::string, ZipEntry> archive_entries(const std::filesystem::path& path) {
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (zip == nullptr) throw std::runtime_error("cannot open " + path.string());
    std::map<std::string, ZipEntry> out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st);
        zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
        std::string bytes;
        char buffer[4096];
        for (zip_int64_t n; (n = zip_fread(file, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, static_cast<std::size_t>(n));
        zip_fclose(file);
        // Should two entries share a name, the later one replaces the earlier and the map is
        // smaller than the archive.
        out[st.name] = {bytes, st.comp_method};
    }
    zip_discard(zip);
    return out;
}

}  // namespace kestrova::test
