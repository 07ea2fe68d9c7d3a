#include "http/upload_receiver.hpp"

#include "http/multipart.hpp"
#include "http/multipart_reader.hpp"
#include "models/random_token.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace kestrova::http {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view upload_prefix = ".upload-";

// Bytes gathered before they go to the disk executor: few hand-overs per file, and
// little memory, since one batch is written while the next is gathered.
constexpr std::size_t write_batch = 1024 * 1024;

struct FileInProgress {
    UploadedFile file;
    int descriptor = -1;
    off_t written = 0;
};

struct DiskResult {
    UploadFailure failure = UploadFailure::none;
    std::string reason;
};

DiskResult disk_failure() {
    const int error = errno;
    return {error == ENOSPC || error == EDQUOT ? UploadFailure::no_room : UploadFailure::not_written,
            std::strerror(error)};
}

// What arrived for the files since the last hand-over, in order.
class Batch {
public:
    void add(FileInProgress& file, std::string_view bytes) {
        if (segments_.empty() || segments_.back().file != &file || segments_.back().ends)
            segments_.push_back({&file, data_.size(), 0, false});
        data_.append(bytes);
        segments_.back().length += bytes.size();
    }
    void end(FileInProgress& file) {
        if (segments_.empty() || segments_.back().file != &file || segments_.back().ends)
            segments_.push_back({&file, data_.size(), 0, false});
        segments_.back().ends = true;
    }
    [[nodiscard]] std::size_t size() const { return data_.size(); }
    [[nodiscard]] bool empty() const { return segments_.empty(); }
    void clear() {
        data_.clear();
        segments_.clear();
    }

    // On the disk executor, while the loop touches neither this batch nor its files.
    DiskResult write() const {
        for (const Segment& segment : segments_) {
            FileInProgress& file = *segment.file;
            const off_t start = file.written;
            for (std::string_view rest = std::string_view(data_).substr(segment.offset, segment.length);
                 !rest.empty();) {
                const ssize_t written = ::write(file.descriptor, rest.data(), rest.size());
                if (written < 0 && errno == EINTR) continue;
                if (written < 0) return disk_failure();
                rest.remove_prefix(static_cast<std::size_t>(written));
                file.written += written;
            }
            // The disk starts on these bytes now, while more arrive, so that the flush
            // at the end has little left to wait for.
            if (file.written > start)
                ::sync_file_range(file.descriptor, start, file.written - start, SYNC_FILE_RANGE_WRITE);
            if (!segment.ends) continue;
            // Flushed before anyone is told of it: a file that is shown is on disk.
            if (::fsync(file.descriptor) != 0) return disk_failure();
            const int closed = ::close(file.descriptor);
            file.descriptor = -1;
            if (closed != 0) return disk_failure();
        }
        return {};
    }

private:
    struct Segment {
        FileInProgress* file;
        std::size_t offset;
        std::size_t length;
        bool ends;
    };
    std::string data_;
    std::vector<Segment> segments_;
};

// A new ".upload-XXXXXX" file, locked for as long as it is written so that a start of
// the program beside this one leaves it alone. The lock is taken before the file has
// its name: otherwise such a start could find it in between, unlocked, and delete it.
int locked_new_file(const fs::path& folder, std::string& path) {
    const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (unnamed >= 0) {
        ::flock(unnamed, LOCK_EX | LOCK_NB);
        const std::string self = "/proc/self/fd/" + std::to_string(unnamed);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = (folder / (std::string(upload_prefix) + models::random_token().substr(0, 6))).string();
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                path = std::move(name);
                return unnamed;
            }
            if (errno != EEXIST) break;
        }
        ::close(unnamed);
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return -1;
    }
    // No unnamed files on this file system (or no /proc to name one by): named first,
    // locked at once.
    std::string pattern = (folder / (std::string(upload_prefix) + "XXXXXX")).string();
    const int named = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (named >= 0) ::flock(named, LOCK_EX | LOCK_NB);
    path = std::move(pattern);
    return named;
}

// The files of one request until they are handed over; on any failure, none stays.
class FilesInProgress {
public:
    FilesInProgress() = default;
    FilesInProgress(const FilesInProgress&) = delete;
    FilesInProgress& operator=(const FilesInProgress&) = delete;
    ~FilesInProgress() { discard(); }

    // A leading dot: sent names are never taken as they are for a hidden file, so
    // a new file's name cannot meet one of these.
    FileInProgress* begin(const fs::path& folder, UploadedFile file, std::string& reason) {
        std::string path;
        const int descriptor = locked_new_file(folder, path);
        if (descriptor < 0) {
            reason = std::strerror(errno);
            return nullptr;
        }
        file.path = path;
        // Apart on the heap: the disk executor holds on to them while more are added.
        files_.push_back(std::make_unique<FileInProgress>(FileInProgress{std::move(file), descriptor, 0}));
        return files_.back().get();
    }

    std::vector<UploadedFile> hand_over() {
        std::vector<UploadedFile> received;
        for (auto& file : files_) received.push_back(std::move(file->file));
        files_.clear();
        return received;
    }

    void discard() {
        for (auto& file : files_) {
            if (file->descriptor >= 0) ::close(file->descriptor);
            ::unlink(file->file.path.c_str());
        }
        files_.clear();
    }

private:
    std::vector<std::unique_ptr<FileInProgress>> files_;
};

// One batch written at a time on the disk executor; the loop gathers the next meanwhile
// and waits only when that one is ready first.
class DiskWork {
public:
    DiskWork(boost::asio::any_io_executor loop, boost::asio::any_io_executor disk)
        : loop_(std::move(loop)), disk_(std::move(disk)), wake_(loop_) {}

    void start(const Batch& batch) {
        running_ = true;
        done_ = false;
        boost::asio::post(disk_, [this, &batch] {
            DiskResult result = batch.write();
            boost::asio::post(loop_, [this, result = std::move(result)]() mutable {
                result_ = std::move(result);
                done_ = true;
                wake_.cancel();
            });
        });
    }

    // The outcome of the batch started last; nothing failed when none was.
    boost::asio::awaitable<DiskResult> finish() {
        if (!running_) co_return DiskResult{};
        // The answer is posted to the loop, as this runs on it: once it is not here
        // yet, the cancel comes after this wait has begun.
        while (!done_) {
            wake_.expires_at(boost::asio::steady_timer::time_point::max());
            co_await wake_.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
        }
        running_ = false;
        co_return std::move(result_);
    }

private:
    boost::asio::any_io_executor loop_;
    boost::asio::any_io_executor disk_;
    boost::asio::steady_timer wake_;
    bool running_ = false;
    bool done_ = false;
    DiskResult result_;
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
                                                              fs::path folder, boost::asio::any_io_executor disk) {
    const auto boundary = multipart_boundary(content_type);
    if (!boundary) co_return failed(UploadFailure::malformed, "нет границы multipart/form-data");
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) co_return failed(UploadFailure::not_written, folder.string() + ": " + ec.message());
    if (!fits(folder, body.declared_length())) co_return failed(UploadFailure::no_room, "файл не поместится на диске");

    // Declared in this order so that the disk work is over before the files go.
    FilesInProgress files;
    Batch gathering, writing;
    DiskWork work(co_await boost::asio::this_coro::executor, std::move(disk));

    FileInProgress* current = nullptr;  // the file of the part being read, when kept
    int skipped = 0;
    std::string begin_failure;
    MultipartReader reader(*boundary, {
        [&](const FormPartHead& head) {
            current = nullptr;
            if (!head.filename) return true;
            auto name = safe_file_name(*head.filename);
            if (!name) {
                ++skipped;
                return true;
            }
            current = files.begin(folder, UploadedFile{std::move(*name), head.content_type, {}}, begin_failure);
            return current != nullptr;
        },
        [&](std::string_view piece) {
            if (current) gathering.add(*current, piece);
            return true;
        },
        [&] {
            if (current) gathering.end(*current);
            current = nullptr;
            return true;
        },
    });
    // Hands the gathered bytes over once the batch before them is written.
    auto hand_over = [&]() -> boost::asio::awaitable<DiskResult> {
        DiskResult before = co_await work.finish();
        if (before.failure != UploadFailure::none) co_return before;
        std::swap(gathering, writing);
        gathering.clear();
        if (!writing.empty()) work.start(writing);
        co_return DiskResult{};
    };

    ReceivedUpload outcome;
    for (;;) {
        const http::BodyPiece piece = co_await body.read();
        if (!piece.failure.empty()) {
            outcome = failed(UploadFailure::body_lost, piece.failure);
            break;
        }
        if (piece.end) {
            if (!reader.complete()) outcome = failed(UploadFailure::malformed, "форма оборвана");
            break;
        }
        if (!reader.feed(piece.bytes)) {
            outcome = begin_failure.empty() ? failed(UploadFailure::malformed, reader.failure())
                                            : failed(UploadFailure::not_written, begin_failure);
            break;
        }
        if (gathering.size() >= write_batch) {
            const DiskResult written = co_await hand_over();
            if (written.failure != UploadFailure::none) {
                outcome = failed(written.failure, written.reason);
                break;
            }
        }
    }
    if (outcome.failure == UploadFailure::none) {
        DiskResult written = co_await hand_over();
        if (written.failure == UploadFailure::none) written = co_await work.finish();
        if (written.failure != UploadFailure::none) outcome = failed(written.failure, written.reason);
    }
    // Whatever happened, the disk work is over before the files are kept or removed.
    const DiskResult last = co_await work.finish();
    (void)last;
    if (outcome.failure != UploadFailure::none) co_return outcome;
    outcome.files = files.hand_over();
    outcome.skipped = skipped;
    co_return outcome;
}

void remove_interrupted_uploads(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code kind_ec;
        if (!name.starts_with(upload_prefix) || name.size() != upload_prefix.size() + 6 ||
            !it->is_regular_file(kind_ec) || it->is_symlink(kind_ec))
            continue;
        const int lock = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (lock < 0) continue;
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0) ::unlink(it->path().c_str());
        ::close(lock);
    }
}

}  // namespace kestrova::http
