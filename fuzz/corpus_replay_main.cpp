// Runs a fuzz target over every file of a corpus folder, for ordinary builds and ctest.
#include "models/whole_file.hpp"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

// Defined by the fuzz target linked with this main; C linkage makes the names match.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// The case being run, named when it brings the replay down.
char current_case[4096] = "";

// Runs inside a signal handler, possibly with a corrupted heap, so it keeps to write and other
// calls that need no allocation or stdio locks.
extern "C" void name_the_case(int signal) {
    const char* text = "случай корпуса, на котором прогон упал: ";
    (void)!::write(STDERR_FILENO, text, std::strlen(text));
    (void)!::write(STDERR_FILENO, current_case, std::strlen(current_case));
    (void)!::write(STDERR_FILENO, "\n", 1);
    // Restoring the default action before raising again lets the process die by the original
    // signal, so the caller still sees a crash.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

int main(int argc, char** argv) {
    for (const int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) std::signal(signal, name_the_case);
    std::size_t files = 0;
    for (int i = 1; i < argc; ++i) {
        for (const auto& entry : std::filesystem::directory_iterator(argv[i])) {
            if (!entry.is_regular_file()) continue;
            auto bytes = kestrova::models::read_whole_file(entry.path().string());
            if (!bytes) {
                std::fprintf(stderr, "%s\n", bytes.reason().c_str());
                return 1;
            }
            // Must come before the call below, as the handler only reads this buffer. Longer paths
            // are cut but stay terminated.
            std::snprintf(current_case, sizeof current_case, "%s", entry.path().c_str());
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
            ++files;
        }
    }
    std::printf("проверено файлов корпуса: %zu\n", files);
    // An empty corpus counts as a failure, so a replay that checked nothing cannot pass.
    return files > 0 ? 0 : 1;
}
