/*
 * A function-local static creates one uniquely named folder on first use, and callers get emptied
 * subfolders of it by name.
 */
#include "fuzz_folder.hpp"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace kestrova::fuzz {

namespace fs = std::filesystem;

namespace {

fs::path make_scratch() {
    std::error_code ec;
    // With ec passed, a failed lookup counts as "not a directory" and falls back to the system's
    // temporary folder instead of throwing.
    const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "kestrova-fuzz-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so pattern holds the real path afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("нет временной папки для проверки");
    return pattern;
}

void remove_scratch() {
    std::error_code ec;
    fs::remove_all(scratch_folder(), ec);
}

}  // namespace

const fs::path& scratch_folder() {
    static const fs::path folder = [] {
        fs::path made = make_scratch();
        std::atexit(remove_scratch);
        return made;
    }();
    return folder;
}

fs::path fresh_folder(const char* name) {
    const fs::path folder = scratch_folder() / name;
    std::error_code ec;
    // A missing folder is no error here; calling again with the same name discards what the
    // earlier call's folder held.
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    return folder;
}

}  // namespace kestrova::fuzz
