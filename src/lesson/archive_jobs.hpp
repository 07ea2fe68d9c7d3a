#pragma once
// Packing and unpacking a lesson take long: they run on a worker thread while the
// event loop goes on. Progress and the outcome come back through the given poster,
// which runs a function on the loop; progress is coalesced, so a slow loop gets the
// latest figures rather than a queue of old ones.
#include "archive/archive_progress.hpp"
#include "lesson/lesson_folders.hpp"

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace kestrova::lesson {

using PostToLoop = std::function<void(std::function<void()>)>;

struct ArchiveJobCallbacks {
    std::function<void(const archive::ArchiveProgress&)> progress;  // on the loop
    std::function<void(bool ok)> done;                              // on the loop, once
};

// Before packing, on the loop: the lesson file was written by the caller; the scratch
// folder is emptied and made anew. False (logged) when it cannot be.
bool prepare_scratch_folder_for_saving(const LessonFolders& folders);

// Packs user_directory into folders.saved_archive(). The thread joins on destruction.
std::jthread start_lesson_packing(const LessonFolders& folders, PostToLoop post, ArchiveJobCallbacks callbacks);

// Moves the received archive (a file on the same file system) into the scratch folder
// under the last part of its name at once, unpacks it into user_directory and removes
// the scratch folder, whatever the outcome. The caller reloads the lesson on the loop
// when done answers true.
std::jthread start_lesson_unpacking(const LessonFolders& folders, std::string_view upload_name,
                                    const std::filesystem::path& received, PostToLoop post,
                                    ArchiveJobCallbacks callbacks);

// At start, before any page: what a killed run left of its archives on their way in
// and out, the scratch folder and unpackings' folders beside the lesson folder.
void remove_scratch_leftovers(const LessonFolders& folders);

// The last part of an uploaded file's name, safe to be a file name in the scratch folder.
std::string received_archive_name(std::string_view upload_name);

}  // namespace kestrova::lesson
