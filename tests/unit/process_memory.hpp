#pragma once
// The test process's own memory as the kernel counts it (/proc/self/status), for
// tests that a flood leaves it bounded. The servers under test run in this process.
#include <fstream>
#include <string>
#include <string_view>

namespace kestrova::test {

// A "kB" field of /proc/self/status in MiB; 0 when the kernel has no such field.
inline double status_mib(std::string_view field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
            return std::stod(line.substr(field.size() + 1)) / 1024;
    return 0;
}

inline double resident_mib() { return status_mib("VmRSS"); }
inline double peak_resident_mib() { return status_mib("VmHWM"); }

// Starts a new peak (VmHWM); false where the kernel does not allow it.
inline bool reset_peak_resident() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5"); }

}  // namespace kestrova::test
