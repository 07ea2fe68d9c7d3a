#include "lesson/archive_jobs.hpp"

#include "archive/extract_archive.hpp"
#include "lesson/lesson_archive.hpp"
#include "lesson/lesson_folder_use.hpp"

#include <spdlog/spdlog.h>

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <mutex>

namespace kestrova::lesson {

namespace fs = std::filesystem;

namespace {

// The latest figures, handed to the loop by at most one posted call at a time.
class ProgressRelay : public std::enable_shared_from_this<ProgressRelay> {
public:
    ProgressRelay(PostToLoop post, std::function<void(const archive::ArchiveProgress&)> report)
        : post_(std::move(post)), report_(std::move(report)) {}

    void update(const archive::ArchiveProgress& progress) {
        if (!report_) return;
        {
            const std::lock_guard lock(mutex_);
            latest_ = progress;
            // A call already on its way will pick up the new figures: updates of 10, 20 and 30
            // percent before the loop gets round to it end in one report of 30.
            if (posted_) return;
            posted_ = true;
        }
        // The posted call owns the relay, so it may run after the worker has ended.
        post_([self = shared_from_this()] { self->deliver(); });
    }

private:
    void deliver() {
        archive::ArchiveProgress progress;
        {
            const std::lock_guard lock(mutex_);
            progress = latest_;
            // Cleared under the same lock as the copy, so an update that comes later posts again
            // and the last figures are not lost.
            posted_ = false;
        }
        // Called without the lock, so a slow report does not hold up the worker.
        report_(progress);
    }

    PostToLoop post_;
    std::function<void(const archive::ArchiveProgress&)> report_;
    std::mutex mutex_;
    archive::ArchiveProgress latest_;
    bool posted_ = false;
};

// Runs work on a new thread; its progress and answer reach the loop in order, since
// the poster keeps the order of what it is given.
std::jthread run_job(PostToLoop post, ArchiveJobCallbacks callbacks,
                     std::function<bool(const archive::ProgressCallback&)> work) {
    // The relay takes a copy of post, because the thread's function below moves the original.
    auto relay = std::make_shared<ProgressRelay>(post, std::move(callbacks.progress));
    return std::jthread([post = std::move(post), relay, done = std::move(callbacks.done), work = std::move(work)] {
        // Below the loop's thread, so that the page answers at once while the job runs.
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
        const bool ok = work([&](const archive::ArchiveProgress& p) { relay->update(p); });
        // Posted after work has returned, hence behind every progress call.
        post([done, ok] {
            if (done) done(ok);
        });
    });
}

}  // namespace

// A scratch folder that does not exist yet is no error: remove_all then removes nothing and leaves
// ec clear.
bool prepare_scratch_folder_for_saving(const LessonFolders& folders) {
    std::error_code ec;
    fs::remove_all(folders.scratch_folder(), ec);
    if (!ec) fs::create_directories(folders.scratch_folder(), ec);
    if (ec) {
        spdlog::warn("Ошибка упаковки");
        spdlog::warn("{}: {}", folders.scratch_folder(), ec.message());
        return false;
    }
    return true;
}

std::jthread start_lesson_packing(const LessonFolders& folders, PostToLoop post, ArchiveJobCallbacks callbacks) {
    // The folders are captured by copy, since the thread outlives this call.
    return run_job(std::move(post), std::move(callbacks), [folders](const archive::ProgressCallback& progress) {
        return zip_directory(folders.user_directory, folders.saved_archive(), progress);
    });
}

void remove_scratch_leftovers(const LessonFolders& folders) {
    std::error_code ignored;
    fs::remove_all(folders.scratch_folder(), ignored);
    archive::remove_unpacking_leftovers(folders.user_directory);
}

// Both kinds of slash count on every platform: "C:\docs\a.lesson" gives "a.lesson", while "docs/"
// leaves nothing and gets the default name.
std::string received_archive_name(std::string_view upload_name) {
    const std::size_t slash = upload_name.find_last_of("/\\");
    std::string name(slash == std::string_view::npos ? upload_name : upload_name.substr(slash + 1));
    if (name.empty() || name == "." || name == "..") name = "урок.lesson";
    return name;
}

std::jthread start_lesson_unpacking(const LessonFolders& folders, std::string_view upload_name,
                                    const fs::path& received, PostToLoop post, ArchiveJobCallbacks callbacks) {
    // Taken now, on the caller's thread: whoever received the file may remove it soon.
    std::error_code ec;
    fs::create_directories(folders.scratch_folder(), ec);
    const std::string archive_path = folders.scratch_folder() + "/" + received_archive_name(upload_name);
    if (!ec) fs::rename(received, archive_path, ec);
    std::string not_taken = ec ? received.string() + ": " + ec.message() : std::string();
    // Marked now, so that a page built from here on leaves the folder alone.
    auto filling = std::make_shared<FolderFilling>(folders.user_directory);
    return run_job(std::move(post), std::move(callbacks),
                   [folders, archive_path, not_taken = std::move(not_taken),
                    filling = std::move(filling)](const archive::ProgressCallback& progress) mutable {
                       bool ok = false;
                       if (!not_taken.empty()) {
                           spdlog::error("Ошибка при распаковке урока");
                           spdlog::error("{}", not_taken);
                       } else {
                           ok = extract_zip_to_directory(archive_path, folders.user_directory, progress);
                       }
                       std::error_code ignored;
                       fs::remove_all(folders.scratch_folder(), ignored);  // a failure here is of no matter
                       filling.reset();
                       return ok;
                   });
}

}  // namespace kestrova::lesson
