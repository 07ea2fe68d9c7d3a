#pragma once
// Unpacking an archive puts files into a lesson folder from a worker thread, and the
// stray-file clean-up deletes the files of that folder that no item names. They must
// not overlap, or the clean-up takes the files coming in for strays.
#include <functional>
#include <string>

namespace kestrova::lesson {

// Marks the folder as being filled while it lives; waits for a clean-up that runs.
class FolderFilling {
public:
    explicit FolderFilling(std::string folder);
    ~FolderFilling();
    FolderFilling(const FolderFilling&) = delete;
    FolderFilling& operator=(const FolderFilling&) = delete;

private:
    std::string folder_;
};

// Runs clean when nothing fills the folder, and holds filling off until it ends;
// false when it did not run.
bool when_folder_is_quiet(const std::string& folder, const std::function<void()>& clean);

}  // namespace kestrova::lesson
