/*
 * Counts the jobs filling each folder in one process-wide map. The mutex covers both the counts
 * and the whole clean-up, so neither can start in the middle of the other.
 */
#include "lesson/lesson_folder_use.hpp"

#include <mutex>
#include <unordered_map>

namespace kestrova::lesson {

namespace {

struct FolderUse {
    std::mutex mutex;
    std::unordered_map<std::string, int> filling;  // folder → jobs filling it
};

FolderUse& folder_use() {
    static FolderUse use;
    return use;
}

}  // namespace

FolderFilling::FolderFilling(std::string folder) : folder_(std::move(folder)) {
    FolderUse& use = folder_use();
    const std::lock_guard lock(use.mutex);
    ++use.filling[folder_];
}

FolderFilling::~FolderFilling() {
    FolderUse& use = folder_use();
    const std::lock_guard lock(use.mutex);
    // Two jobs on one folder count down 2, 1, 0; only the last one frees it.
    if (--use.filling[folder_] == 0) use.filling.erase(folder_);
}

bool when_folder_is_quiet(const std::string& folder, const std::function<void()>& clean) {
    FolderUse& use = folder_use();
    const std::lock_guard lock(use.mutex);
    if (use.filling.contains(folder)) return false;
    // Runs under the mutex, so clean must not create or destroy a FolderFilling: the thread would
    // wait for itself.
    clean();
    return true;
}

}  // namespace kestrova::lesson
