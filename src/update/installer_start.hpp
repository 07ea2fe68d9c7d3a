#pragma once
#include "models/expected.hpp"

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrova::update {

// Gives the installer its execute permission and starts it straight from its path
// (no shell) with the arguments, as a process of its own that is not waited for. It
// gets none of the program's open files but the standard three, and TMPDIR names a
// new folder of its own beside it ("tmp"), which goes with the update folder:
// self-extracting installers unpack into a folder named after their process id in
// TMPDIR, and one left in the shared /tmp by an earlier failed run stops them when
// the id comes round again. The process id.
models::Expected<pid_t> start_installer(const std::filesystem::path& installer,
                                        const std::vector<std::string>& arguments = {});

// Blocks until the installer started as child has ended, reaps it and logs how it
// ended; or returns as soon as cancel is set, leaving it running (the program is
// ending, and the installer outlives it).
void reap_installer(pid_t child, const std::atomic<bool>* cancel);

}  // namespace kestrova::update
