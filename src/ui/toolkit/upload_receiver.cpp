#include "ui/toolkit/upload_receiver.hpp"

#include "ui/toolkit/multipart.hpp"
#include "ui/toolkit/multipart_reader.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kestrova::ui::toolkit {
namespace {

namespace fs = std::filesystem;

// Bytes gathered before the disk executor writes them: few hand-overs per file.
constexpr std::size_t write_batch = 1024 * 1024;

struct FileInProgress {
    UploadedFile file;
    int descriptor = -1;
    std::string pending;
    bool ended = false;     // its part has been read whole
    bool finished = false;  // written, flushed and closed
};

struct DiskResult {
    UploadFailure failure = UploadFailure::none;
    std::string reason;
};

// The files of one request until they are handed over; on any failure, none stays.
class FilesInProgress {
public:
    FilesInProgress() = default;
    FilesInProgress(const FilesInProgress&) = delete;
    FilesInProgress& operator=(const FilesInProgress&) = delete;
    ~FilesInProgress() { discard(); }

    // A leading dot: sent names are never taken as they are for a hidden file, so
    // a new file's name cannot meet one of these.
    bool begin(const fs::path& folder, UploadedFile file, std::string& reason) {
        std::string pattern = (folder / ".upload-XXXXXX").string();
        const int descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (descriptor < 0) {
            reason = std::strerror(errno);
            return false;
        }
        file.path = pattern;
        files_.push_back({std::move(file), descriptor});
        return true;
    }

    FileInProgress& current() { return files_.back(); }
    [[nodiscard]] bool empty() const { return files_.empty(); }

    [[nodiscard]] bool worth_writing() const {
        std::size_t pending = 0;
        for (const auto& file : files_) {
            if (file.ended && !file.finished) return true;
            pending += file.pending.size();
        }
        return pending >= write_batch;
    }

    // On the disk executor, while the loop leaves these files alone.
    DiskResult write() {
        for (auto& file : files_) {
            if (file.finished) continue;
            for (std::string_view rest = file.pending; !rest.empty();) {
                const ssize_t written = ::write(file.descriptor, rest.data(), rest.size());
                if (written < 0 && errno == EINTR) continue;
                if (written < 0) return disk_failure();
                rest.remove_prefix(static_cast<std::size_t>(written));
            }
            file.pending.clear();
            if (!file.ended) continue;
            // Flushed before anyone is told of it: a file that is shown is on disk.
            if (::fsync(file.descriptor) != 0) return disk_failure();
            const int closed = ::close(file.descriptor);
            file.descriptor = -1;
            if (closed != 0) return disk_failure();
            file.finished = true;
        }
        return {};
    }

    std::vector<UploadedFile> hand_over() {
        std::vector<UploadedFile> received;
        for (auto& file : files_) received.push_back(std::move(file.file));
        files_.clear();
        return received;
    }

    void discard() {
        for (auto& file : files_) {
            if (file.descriptor >= 0) ::close(file.descriptor);
            ::unlink(file.file.path.c_str());
        }
        files_.clear();
    }

private:
    static DiskResult disk_failure() {
        const int error = errno;
        return {error == ENOSPC || error == EDQUOT ? UploadFailure::no_room : UploadFailure::not_written,
                std::strerror(error)};
    }

    std::vector<FileInProgress> files_;
};

bool fits(const fs::path& folder, std::optional<std::uint64_t> length) {
    struct statvfs room {};
    if (!length || ::statvfs(folder.c_str(), &room) != 0) return true;  // the writes will tell
    return *length <= static_cast<std::uint64_t>(room.f_bavail) * room.f_frsize;
}

ReceivedUpload failed(UploadFailure failure, std::string reason) {
    ReceivedUpload result;
    result.failure = failure;
    result.reason = std::move(reason);
    return result;
}

}  // namespace

boost::asio::awaitable<ReceivedUpload> receive_uploaded_files(http::BodyReader& body, std::string_view content_type,
                                                              std::optional<std::uint64_t> content_length,
                                                              fs::path folder, boost::asio::any_io_executor disk) {
    const auto boundary = multipart_boundary(content_type);
    if (!boundary) co_return failed(UploadFailure::malformed, "нет границы multipart/form-data");
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) co_return failed(UploadFailure::not_written, folder.string() + ": " + ec.message());
    if (!fits(folder, content_length)) co_return failed(UploadFailure::no_room, "файл не поместится на диске");

    FilesInProgress files;
    bool taking = false;  // the current part is a file being kept
    int skipped = 0;
    std::string begin_failure;
    MultipartReader reader(*boundary, {
        [&](const FormPartHead& head) {
            taking = false;
            if (!head.filename) return true;
            auto name = safe_file_name(*head.filename);
            if (!name) {
                ++skipped;
                return true;
            }
            taking = files.begin(folder, UploadedFile{std::move(*name), head.content_type, {}}, begin_failure);
            return taking;
        },
        [&](std::string_view piece) {
            if (taking) files.current().pending.append(piece);
            return true;
        },
        [&] {
            if (taking) files.current().ended = true;
            taking = false;
            return true;
        },
    });
    auto write_on_disk = [&]() -> boost::asio::awaitable<DiskResult> {
        co_return co_await boost::asio::co_spawn(
            disk, [&files]() -> boost::asio::awaitable<DiskResult> { co_return files.write(); },
            boost::asio::use_awaitable);
    };
    for (;;) {
        const http::BodyPiece piece = co_await body.read();
        if (!piece.failure.empty()) co_return failed(UploadFailure::body_lost, piece.failure);
        if (piece.end) break;
        if (!reader.feed(piece.bytes)) {
            if (!begin_failure.empty()) co_return failed(UploadFailure::not_written, begin_failure);
            co_return failed(UploadFailure::malformed, reader.failure());
        }
        if (files.worth_writing()) {
            const DiskResult written = co_await write_on_disk();
            if (written.failure != UploadFailure::none) co_return failed(written.failure, written.reason);
        }
    }
    if (!reader.complete()) co_return failed(UploadFailure::malformed, "форма оборвана");
    const DiskResult written = co_await write_on_disk();
    if (written.failure != UploadFailure::none) co_return failed(written.failure, written.reason);
    ReceivedUpload result;
    result.files = files.hand_over();
    result.skipped = skipped;
    co_return result;
}

}  // namespace kestrova::ui::toolkit
