// Runs a fuzz target over every file of a corpus folder, for ordinary builds and ctest.
#include "models/whole_file.hpp"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

// Defined by the fuzz target linked with this main; C linkage makes the names match.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    std::size_t files = 0;
    for (int i = 1; i < argc; ++i) {
        // Looks at the folder's own files only, without descending into subfolders.
        for (const auto& entry : std::filesystem::directory_iterator(argv[i])) {
            if (!entry.is_regular_file()) continue;
            auto bytes = kestrova::models::read_whole_file(entry.path().string());
            if (!bytes) {
                std::fprintf(stderr, "%s\n", bytes.reason().c_str());
                return 1;
            }
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
            ++files;
        }
    }
    std::printf("проверено файлов корпуса: %zu\n", files);
    // No files at all counts as a failure, so an empty corpus cannot pass as a successful test.
    return files > 0 ? 0 : 1;
}
