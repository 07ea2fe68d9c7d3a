// The installer archive's download against `curl -o` of the same address, in the same
// run: round by round, taking turns, with the medians and their ratio, and how much
// the resident memory grew during our download.
//   download_bench URL CA_FILE WORK_DIR [ROUNDS]
#include "update/download_resume.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

// POSIX leaves the declaration of environ to the program; run_curl passes it on so that curl gets
// this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A line of /proc/self/status in KiB, e.g. "VmRSS" or "VmHWM".
long status_kib(const std::string& field) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        // Skips the name and its colon; stol then passes over the blanks and stops before the
        // unit, so "VmRSS:   1234 kB" gives 1234. A field that is not found gives -1.
        if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

// Starts the peak resident size afresh from the present one.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Takes a copy, so sorting leaves the caller's rounds in order. Five values give the third
// smallest, and four give the upper of the middle two. There must be at least one value.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs curl and waits for it; true only when it started, exited normally and returned 0. With
// --fail an HTTP error status counts as a failure too.
bool run_curl(const std::string& url, const std::string& ca_file, const fs::path& file) {
    std::vector<std::string> argv = {"curl", "-sS", "--fail", "--cacert", ca_file, "-o", file.string(), url};
    std::vector<char*> args;
    // The pointers lead into the strings of argv, which must stay unchanged until the spawn. The
    // null at the end marks where the list stops.
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, args.data(), environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: download_bench URL CA_FILE WORK_DIR [ROUNDS]\n";
        return 2;
    }
    const std::string url = argv[1];
    const std::string ca_file = argv[2];
    const fs::path work = argv[3];
    const int rounds = argc > 4 ? std::stoi(argv[4]) : 5;

    kestrova::update::ServiceSettings settings;
    settings.ca_file = ca_file;
    std::vector<double> ours_mib_s, curl_mib_s, ratios;
    long worst_growth_kib = 0;
    std::printf("%-6s %12s %12s %8s %14s\n", "round", "ours MiB/s", "curl MiB/s", "ratio", "RSS growth KiB");
    for (int round = 0; round < rounds; ++round) {
        double ours = 0, theirs = 0;
        long growth = 0;
        // Even rounds run our download first and odd rounds run curl first.
        for (int turn = 0; turn < 2; ++turn) {
            // Taking turns evens out a machine that grows busier or quieter.
            const bool ours_now = (turn == 0) == (round % 2 == 0);
            const fs::path file = work / (ours_now ? "ours.zip" : "curl.zip");
            // Clears what an earlier run may have left, so both sides start without a file.
            fs::remove(file);
            const auto started = Clock::now();
            bool ok = false;
            if (ours_now) {
                // The peak is reset before the present size is read, so VmHWM minus that size is
                // the growth during this download and not an older peak. curl is a process of its
                // own, and its memory does not enter these figures.
                reset_peak();
                const long before = status_kib("VmRSS");
                std::ostringstream lines;
                ok = kestrova::update::download_file_resume(settings, url, file, {}, nullptr, lines);
                growth = status_kib("VmHWM") - before;
            } else {
                ok = run_curl(url, ca_file, file);
            }
            const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
            // One failed download ends the whole run, as a round with one side missing has no
            // ratio.
            if (!ok) {
                std::cerr << (ours_now ? "our download" : "curl") << " failed\n";
                return 1;
            }
            // The size comes from the file on disk: 104,857,600 bytes in 4 seconds are 25 MiB/s.
            const double mib_s = static_cast<double>(fs::file_size(file)) / (1024.0 * 1024.0) / seconds;
            (ours_now ? ours : theirs) = mib_s;
            fs::remove(file);
        }
        ours_mib_s.push_back(ours);
        curl_mib_s.push_back(theirs);
        // Above 1 means our download was the faster one in this round.
        ratios.push_back(ours / theirs);
        worst_growth_kib = std::max(worst_growth_kib, growth);
        std::printf("%-6d %12.1f %12.1f %8.2f %14ld\n", round + 1, ours, theirs, ours / theirs, growth);
    }
    // The ratio printed is the median of the rounds' ratios, not the ratio of the two medians.
    // With ours at 10, 20, 30 and curl at 10, 10, 30 it is 1.00, while the medians alone would
    // give 2.00.
    std::printf("median %12.1f %12.1f %8.2f %14ld (largest)\n", median(ours_mib_s), median(curl_mib_s), median(ratios),
                worst_growth_kib);
    return 0;
}
