#include "update/download_resume.hpp"

#include "update/curl_request.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <thread>

namespace kestrova::update {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Owns one descriptor for writing; -1 stands for none. An object is meant for one open, since open
// does not close an earlier descriptor.
class FileDescriptor {
public:
    FileDescriptor() = default;
    ~FileDescriptor() { close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    void open(const fs::path& path, int flags) {
        fd_ = ::open(path.c_str(), flags | O_WRONLY | O_CLOEXEC, 0644);
        if (fd_ < 0) throw std::runtime_error("не удалось открыть файл загрузки: " + std::string(std::strerror(errno)));
    }
    [[nodiscard]] bool is_open() const { return fd_ >= 0; }
    void write_all(const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t written = ::write(fd_, data, size);
            // A signal came before anything was written: try again. A short write is no error
            // either; the loop goes on with the rest.
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0)
                throw std::runtime_error("ошибка записи файла загрузки: " + std::string(std::strerror(errno)));
            data += written;
            size -= static_cast<std::size_t>(written);
        }
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        // Makes a second close do nothing: run closes the file itself, and the destructor comes
        // after.
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// The first byte position of a "Content-Range: bytes FIRST-LAST/SIZE" header line.
std::optional<std::uint64_t> content_range_start(std::string_view line) {
    constexpr std::string_view name = "content-range:";
    if (line.size() < name.size()) return std::nullopt;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Header names have no fixed case. Only the line is lowered, so name must stay in lower
        // case.
        if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return std::nullopt;
    }
    line.remove_prefix(name.size());
    const auto bytes = line.find("bytes");
    if (bytes == std::string_view::npos) return std::nullopt;
    line.remove_prefix(bytes + 5);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    std::uint64_t first = 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), first);
    if (error != std::errc() || end == line.data()) return std::nullopt;
    return first;
}

// One attempt: one GET, from offset when the file exists.
class Attempt {
public:
    // Keeps references, so the arguments must outlive the object. An object serves one run, as its
    // counters and failure text are not reset.
    Attempt(const ServiceSettings& settings, const std::string& url, const fs::path& file,
            const ProgressReport& progress, const std::atomic<bool>* cancel)
        : settings_(settings), url_(url), file_(file), progress_(progress), cancel_(cancel) {}

    // Throws with the failure's text.
    void run(bool resume, std::uint64_t offset) {
        resume_ = resume;
        offset_ = offset;
        // Until the answer says otherwise, what the file holds counts.
        base_ = resume ? offset : 0;
        std::string failure_text;
        // https only, the link and every redirect: nothing of an update travels in the clear.
        CurlHandle handle = new_curl_handle(url_, settings_.ca_file, "https", failure_text);
        CURL* h = handle.get();
        handle_ = h;
        if (resume) curl_easy_setopt(h, CURLOPT_RANGE, (std::to_string(offset) + "-").c_str());
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.request_timeout.count()));
        // A transfer that brings nothing for the stall time gives up.
        const auto stall_seconds = std::chrono::duration_cast<std::chrono::seconds>(settings_.stall_timeout).count();
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max<std::int64_t>(1, stall_seconds)));
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Attempt::on_header);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Attempt::on_body);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Attempt::on_progress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);

        const CURLcode code = curl_easy_perform(h);
        // What the file holds now is shown while the next attempt waits.
        if (!failure_.empty() || code != CURLE_OK) report(true);
        if (!failure_.empty()) throw std::runtime_error(failure_);
        if (code != CURLE_OK) throw std::runtime_error(curl_failure(code, failure_text));
        // An empty body calls no write: the answer still has to be judged and the file made.
        if (!file_open_) start_body();
        if (!failure_.empty()) throw std::runtime_error(failure_);
        output_.close();
        report(true);
    }

private:
    static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
        auto* self = static_cast<Attempt*>(user);
        const std::string_view line(data, size * count);
        // Every answer, a redirect's too, begins with its status line.
        if (line.starts_with("HTTP/")) self->range_start_.reset();
        if (auto start = content_range_start(line)) self->range_start_ = start;
        // Any other count would make libcurl abort.
        return size * count;
    }

    static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
        auto* self = static_cast<Attempt*>(user);
        const std::size_t bytes = size * count;
        try {
            if (!self->file_open_) self->start_body();
            // The answer was refused. Returning 0 ends the transfer, and run throws the text.
            if (!self->failure_.empty()) return 0;
            self->output_.write_all(data, bytes);
            self->written_ += bytes;
        } catch (const std::exception& e) {
            // An exception must not pass through libcurl's C code, so only its text is kept.
            self->failure_ = e.what();
            return 0;
        }
        return bytes;
    }

    static int on_progress(void* user, curl_off_t total, curl_off_t, curl_off_t, curl_off_t) {
        auto* self = static_cast<Attempt*>(user);
        // This is how a cancel reaches a running transfer; libcurl also calls here while no data
        // comes.
        if (self->cancel_ != nullptr && self->cancel_->load()) return 1;
        self->expected_ = total > 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(total)) : std::nullopt;
        self->report(false);
        return 0;
    }

    // The headers are in: decide what the body means for the file, and open it.
    void start_body() {
        // Set before the answer is judged, so a refused one is not judged again.
        file_open_ = true;
        long status = 0;
        curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
        if (status == 206 && resume_) {
            // An empty range_start_ is unequal too, so a 206 that does not name its start is
            // refused.
            if (range_start_ != offset_) {
                // Appending from another place would garble the file: start over next time.
                std::error_code ec;
                fs::remove(file_, ec);
                failure_ = "сервер прислал не ту часть файла";
                return;
            }
            base_ = offset_;
            // Without O_CREAT: the part being continued must still exist. Writes go to its end,
            // which is offset_ as measured before the attempt.
            output_.open(file_, O_APPEND);
        } else if (status == 200) {
            // The server sends the whole file, even if a range was asked for, so the old part is
            // dropped and counting starts at zero.
            base_ = 0;
            output_.open(file_, O_CREAT | O_TRUNC);
        } else {
            // The offset is not inside the server's file, for instance because the file is already
            // whole. With it removed, the next attempt asks without a range.
            if (status == 416) {
                std::error_code ec;
                fs::remove(file_, ec);
            }
            failure_ = "ответ сервера со статусом " + std::to_string(status);
        }
    }

    void report(bool final) {
        if (!progress_) return;
        const auto now = Clock::now();
        // At least 100 ms lie between ordinary reports; a final one is sent regardless.
        if (!final && now - last_report_ < std::chrono::milliseconds(100)) return;
        last_report_ = now;
        DownloadProgress state;
        state.received = base_ + written_;
        // libcurl's total covers this answer only: resumed at 500 with 500 to come, the file's
        // size is 1000.
        if (expected_) state.total = base_ + *expected_;
        progress_(state);
    }

    const ServiceSettings& settings_;
    const std::string& url_;
    const fs::path& file_;
    const ProgressReport& progress_;
    const std::atomic<bool>* cancel_;
    CURL* handle_ = nullptr;
    bool resume_ = false;
    std::uint64_t offset_ = 0;
    std::optional<std::uint64_t> range_start_;
    bool file_open_ = false;
    FileDescriptor output_;
    // Bytes of the file that stand before this attempt's own; written_ counts those it added.
    std::uint64_t base_ = 0;
    std::uint64_t written_ = 0;
    std::optional<std::uint64_t> expected_;
    std::string failure_;
    Clock::time_point last_report_{};
};

bool cancelled(const std::atomic<bool>* cancel) { return cancel != nullptr && cancel->load(); }

// Sleeps for the pause, waking early when the download is cancelled.
void pause_unless_cancelled(std::chrono::milliseconds pause, const std::atomic<bool>* cancel) {
    const auto until = Clock::now() + pause;
    while (!cancelled(cancel) && Clock::now() < until) {
        // Short naps, so a cancel is seen within about 20 ms.
        std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(20), until - Clock::now()));
    }
}

}  // namespace

// True as soon as one attempt succeeds, false when they are used up or cancel is set.
bool download_file_resume(const ServiceSettings& settings, const std::string& url, const fs::path& file,
                          const ProgressReport& progress, const std::atomic<bool>* cancel, std::ostream& out) {
    for (int attempt = 1; attempt <= settings.download_attempts && !cancelled(cancel); ++attempt) {
        std::error_code ec;
        const bool resume = fs::is_regular_file(file, ec);
        const std::uint64_t offset = resume ? fs::file_size(file, ec) : 0;
        out << (resume ? "продолжаем загрузку" : "начинаем загрузку с начала") << std::endl;
        try {
            Attempt(settings, url, file, progress, cancel).run(resume, ec ? 0 : offset);
            return true;
        } catch (const std::exception& e) {
            out << e.what() << std::endl;
        }
        // The pause grows with each failure: a first pause of 500 ms is followed by 1000, then
        // 1500. None follows the last attempt.
        if (attempt < settings.download_attempts) pause_unless_cancelled(settings.first_retry_pause * attempt, cancel);
    }
    return false;
}

}  // namespace kestrova::update
