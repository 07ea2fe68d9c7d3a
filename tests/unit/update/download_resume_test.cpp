// The resumable download against the tests' own HTTPS service, with its faults.
#include "update/download_resume.hpp"
#include "silent_address.hpp"
#include "update_peer.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace {

using kestrova::test::TempDir;
using kestrova::test::UpdatePeer;
using namespace kestrova::update;
namespace fs = std::filesystem;

// The bytes repeat every 251 places, and neither 1000 nor 150000, the offsets resumed from below,
// is a multiple of 251. A file restarted from byte 0 at one of these offsets therefore doesn't
// compare equal. The unsigned factor matters: 299999 * 7919 is about 2.38 billion, past a 32-bit
// int.
std::string archive_bytes() {
    std::string bytes;
    for (unsigned i = 0; i < 300000; ++i) bytes += static_cast<char>((i * 7919u) % 251u);
    return bytes;
}

// The Range header of each file request, "" where none was sent.
std::vector<std::string> ranges_sent(const UpdatePeer& peer) {
    std::vector<std::string> out;
    for (const auto& request : peer.requests()) {
        // Fresh for each request, so one without a Range header adds an empty text and doesn't
        // inherit the range before it.
        std::string range;
        for (const auto& header : request["headers"]) {
            if (header[0] == "Range") range = header[1];
        }
        out.push_back(range);
    }
    return out;
}

class DownloadResume : public kestrova::test::PeerTest {};

// What lies at the target path before the download: no file, the true first 1000 bytes, or 1000
// bytes of x that must not survive.
enum class Before { nothing, good_start, garbage_start };

struct DownloadCase {
    const char* what;
    const char* mode;
    Before before;
    int attempts;
    bool ok;
    // Compared as a whole, so the list also fixes how many requests are made: three for the
    // failing server with 3 attempts allowed, but two of the 5 allowed for the broken transfer,
    // since success ends the trying.
    std::vector<std::string> ranges;  // "{half}" / "{start}" stand for the sizes
    // A star stands for a line whose wording is not checked; lines after these are ignored.
    std::vector<std::string> lines;   // the first lines written
};

TEST_F(DownloadResume, EachAttemptResumesFromTheFileAndErrorsNeverReachIt) {
    const std::string bytes = archive_bytes();
    const std::string half = std::to_string(bytes.size() / 2);
    const std::string start = "1000";
    const DownloadCase cases[] = {
        {"a plain transfer", "", Before::nothing, 5, true, {""}, {"начинаем загрузку с начала"}},
        {"a transfer broken halfway",
         "break",
         Before::nothing,
         5,
         true,
         {"", "bytes=" + half + "-"},
         {"начинаем загрузку с начала", "*", "продолжаем загрузку"}},
        {"a file already begun", "", Before::good_start, 5, true, {"bytes=" + start + "-"}, {"продолжаем загрузку"}},
        {"a server ignoring the range",
         "ignore-range",
         Before::garbage_start,
         5,
         true,
         {"bytes=" + start + "-"},
         {"продолжаем загрузку"}},
        {"a server failing with 500",
         "error",
         Before::nothing,
         3,
         false,
         {"", "", ""},
         {"начинаем загрузку с начала", "*", "начинаем загрузку с начала", "*", "начинаем загрузку с начала", "*"}},
        {"a server that stalls",
         "slow",
         Before::nothing,
         2,
         false,
         {"", ""},
         {"начинаем загрузку с начала", "*", "начинаем загрузку с начала", "*"}},
        {"a missing file", "", Before::nothing, 2, false, {"", ""}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A peer of its own for each case, since its request log is compared from the first entry.
        UpdatePeer peer(certificates());
        std::ofstream(peer.file("update.zip"), std::ios::binary) << bytes;
        TempDir target;
        const fs::path file = target.path() / "update.zip";
        if (c.before == Before::good_start) std::ofstream(file, std::ios::binary) << bytes.substr(0, 1000);
        // With the range ignored the answer starts at byte 0 again. Appending it to these 1000
        // bytes, or keeping them as the start, would spoil the comparison of the contents.
        if (c.before == Before::garbage_start) std::ofstream(file, std::ios::binary) << std::string(1000, 'x');
        auto settings = peer.settings();
        settings.download_attempts = c.attempts;
        const std::string name = std::string(c.what) == "a missing file" ? "absent.zip" : "update.zip";

        std::vector<DownloadProgress> reports;
        std::ostringstream out;
        const bool ok = download_file_resume(
            settings, peer.file_address(name, c.mode), file, [&](const DownloadProgress& p) { reports.push_back(p); },
            nullptr, out);
        EXPECT_EQ(ok, c.ok);
        if (c.ok) {
            // Compared inside EXPECT_TRUE so that a mismatch reports the size and not 300000 raw
            // bytes.
            EXPECT_TRUE(kestrova::test::read_file(file) == bytes)
                << "the file holds " << fs::file_size(file) << " bytes";
            ASSERT_FALSE(reports.empty());
            EXPECT_EQ(reports.back().received, bytes.size());
            EXPECT_EQ(reports.back().total, bytes.size());
        } else if (c.before == Before::nothing && std::string(c.mode) != "slow") {
            // A stalled transfer is left out of this check, as part of the real file may have
            // arrived.
            EXPECT_FALSE(fs::exists(file)) << "an error answer made the file";
        }
        EXPECT_EQ(ranges_sent(peer), c.ranges);
        std::vector<std::string> lines;
        std::istringstream in(out.str());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        // Stops before the loop indexes lines that were not written.
        ASSERT_GE(lines.size(), c.lines.size()) << out.str();
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            if (c.lines[i] != "*") {
                EXPECT_EQ(lines[i], c.lines[i]) << out.str();
            }
        }
    }
}

TEST_F(DownloadResume, OnlyHttpsIsFetchedAndFollowed) {
    const std::string bytes = archive_bytes();
    struct Case {
        const char* what;
        bool through_redirect;
        bool to_plain_http;
        bool ok;
    };
    for (const Case& c : {Case{"a link to plain http", false, true, false},
                          Case{"a redirect to plain http on another host", true, true, false},
                          Case{"a redirect to https", true, false, true}}) {
        SCOPED_TRACE(c.what);
        UpdatePeer peer(certificates());
        std::ofstream(peer.file("update.zip"), std::ios::binary) << bytes;
        // A plain http address on loopback that would take the request.
        kestrova::test::SilentAddress plain;
        const std::string plain_link = "http://127.0.0.1:" + std::to_string(plain.port()) + "/files/update.zip";
        auto config = peer.config();
        config["redirect_to"] = c.to_plain_http ? plain_link : peer.file_address("update.zip");
        peer.configure(config);
        auto settings = peer.settings();
        settings.download_attempts = 2;
        TempDir target;
        const fs::path file = target.path() / "update.zip";
        const std::string link = !c.through_redirect ? plain_link : peer.file_address("update.zip", "redirect");
        std::ostringstream out;
        EXPECT_EQ(download_file_resume(settings, link, file, {}, nullptr, out), c.ok) << out.str();
        EXPECT_FALSE(plain.reached()) << "the plain http address was reached";
        if (c.ok) {
            EXPECT_TRUE(kestrova::test::read_file(file) == bytes);
        } else {
            EXPECT_FALSE(fs::exists(file));
        }
    }
}

TEST_F(DownloadResume, ProgressGrowsAndCountsWhatWasAlreadyOnDisk) {
    const std::string bytes = archive_bytes();
    UpdatePeer peer(certificates());
    std::ofstream(peer.file("update.zip"), std::ios::binary) << bytes;
    TempDir target;
    std::vector<DownloadProgress> reports;
    std::ostringstream out;
    ASSERT_TRUE(download_file_resume(
        peer.settings(), peer.file_address("update.zip", "break"), target.path() / "update.zip",
        [&](const DownloadProgress& p) { reports.push_back(p); }, nullptr, out));
    // From the resumed attempt on, the bytes kept from the first one count.
    bool resumed = false;
    for (std::size_t i = 1; i < reports.size(); ++i) {
        if (reports[i].received < reports[i - 1].received) {
            ADD_FAILURE() << "progress went back from " << reports[i - 1].received << " to " << reports[i].received;
        }
        // The transfer breaks after half of the 300000 bytes. If the second attempt counted from
        // 0, its reports could fall below 150000 and fail the check above.
        if (reports[i].total && reports[i].received >= bytes.size() / 2) resumed = true;
        if (reports[i].total) {
            // The total is the whole file's size, also in the resumed attempt, which asks only for
            // the remaining 150000 bytes.
            EXPECT_EQ(*reports[i].total, bytes.size());
        }
    }
    EXPECT_TRUE(resumed);
}

TEST_F(DownloadResume, ACancelledDownloadStopsAtOnce) {
    UpdatePeer peer(certificates());
    std::ofstream(peer.file("update.zip"), std::ios::binary) << archive_bytes();
    TempDir target;
    auto settings = peer.settings();
    // Longer than the 10 seconds allowed below, so a quick end can't come from the stall timeout.
    settings.stall_timeout = std::chrono::seconds(30);
    std::atomic<bool> cancel{false};
    std::ostringstream out;
    // Waits until the peer has seen the request, so the cancel falls into a running transfer and
    // not before its start.
    std::thread canceller([&] {
        while (peer.requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        cancel = true;
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(download_file_resume(settings, peer.file_address("update.zip", "slow"), target.path() / "update.zip",
                                      {}, &cancel, out));
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    // A cancelled attempt is not followed by another.
    EXPECT_EQ(peer.requests().size(), 1u);
}

}  // namespace
