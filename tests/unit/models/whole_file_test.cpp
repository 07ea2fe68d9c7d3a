/*
 * Checks reading and writing whole files through real files in a temporary folder. The write tests
 * look at two things after success or failure: the content under the path and the number of
 * entries in its folder, so a leftover temporary file shows as a second entry. The read tests
 * cover failures with reasons, sizes around block borders, and paths that are not regular files.
 * The last test fills a folder with similar names and checks which of them a clean-up removes.
 */
#include "models/whole_file.hpp"
#include "read_only_folder.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

using namespace kestrova::models;
using kestrova::test::TempDir;

namespace {

// Counts the direct entries, subfolders not entered. With one file written, 1 means that no
// temporary file stayed beside it.
std::size_t entries_in(const std::filesystem::path& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

}  // namespace

TEST(WholeFile, WritesAndReplaces) {
    TempDir dir;
    const std::string path = dir.file("my_lesson.m");
    ASSERT_TRUE(write_whole_file(path, "first").ok());
    ASSERT_TRUE(write_whole_file(path, "second, longer").ok());
    EXPECT_EQ(*read_whole_file(path), "second, longer");
    EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST(WholeFile, ReadOnlyFolderKeepsTheOldFileAndLeavesNoTemporary) {
    TempDir dir;
    const std::string path = dir.file("app.data");
    ASSERT_TRUE(write_whole_file(path, "old content").ok());
    // The lambda folds both conditions into one bool, a failed status and a reason that is not
    // empty, and the helper's status 0 is what the test expects for true.
    const int status = kestrova::test::in_read_only_folder(dir.path(), [&] {
        Status s = write_whole_file(path, "new content");
        return !s.ok() && !s.reason().empty();
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(*read_whole_file(path), "old content");
    EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST(WholeFile, FailureMidWriteKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir.file("my_bookmarks.m");
    ASSERT_TRUE(write_whole_file(path, "old").ok());
    // A file-size limit makes the write itself fail, whoever runs the test.
    std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit goes down to 1024 bytes, so the old value can be put back without
    // privileges. The write of 1 << 20 = 1048576 bytes is sure to pass it. The limit holds for the
    // whole process, so it is restored before the checks and before other tests write.
    rlimit old_limit{};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit small = old_limit;
    small.rlim_cur = 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    Status s = write_whole_file(path, std::string(1 << 20, 'x'));
    setrlimit(RLIMIT_FSIZE, &old_limit);
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(*read_whole_file(path), "old");
    EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST(WholeFile, ReadFailuresHaveReasons) {
    TempDir dir;
    auto missing = read_whole_file(dir.file("absent"));
    EXPECT_FALSE(missing.ok());
    EXPECT_NE(missing.reason().find("absent"), std::string::npos);
    auto folder = read_whole_file(dir.path().string());
    EXPECT_FALSE(folder.ok());
    auto no_folder = write_whole_file(dir.file("no/such/folder.m"), "x");
    EXPECT_FALSE(no_folder.ok());
}

// A read takes the whole file, whatever its size (big ones go into huge pages), and also when the size known
// beforehand is wrong: files of /proc say 0 and have content.
TEST(WholeFile, ReadsEveryByteWhateverTheSize) {
    TempDir dir;
    // The sizes stand at and around the edges: nothing, one byte, 4096 with a neighbour on each
    // side, then 1048579 and 5242881 bytes, which end just past a whole number of MiB.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{4096},
                                   std::size_t{4097}, std::size_t{(1 << 20) + 3}, std::size_t{(5 << 20) + 1}}) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, while
        // byte 4096 is 28672 + 16, which is 16 after the cast. A block read twice or put in the
        // wrong place therefore shows.
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
        ASSERT_TRUE(write_whole_file(dir.file("f"), bytes).ok());
        auto read = read_whole_file(dir.file("f"));
        ASSERT_TRUE(read.ok()) << read.reason();
        EXPECT_EQ(*read, bytes);
    }
    auto status = read_whole_file("/proc/self/status");
    ASSERT_TRUE(status.ok()) << status.reason();
    EXPECT_EQ(status->rfind("Name:", 0), 0u);
    EXPECT_NE(status->find("\nVmRSS:"), std::string::npos) << "the whole text, past the first read";
}

TEST(WholeFile, ANonRegularFileIsRefusedWithoutBlocking) {
    TempDir dir;
    const std::string fifo = dir.file("app.data");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // Neither a FIFO without a writer nor a device without an end may be read.
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        auto read = read_whole_file(path);
        EXPECT_FALSE(read.ok()) << path;
        EXPECT_NE(read.reason().find(path), std::string::npos) << read.reason();
    }
}

TEST(WholeFile, OnlyTheTemporaryFilesOfTheNamedFileAreRemoved) {
    struct Case {
        const char* name;
        bool removed;
    };
    const std::vector<Case> cases = {
        {"my_lesson.m.tmp-Ab12Cd", true},
        {"my_lesson.m.tmp-zzzzzz", true},
        {"my_lesson.m", false},
        {"my_lesson.m.tmp-Ab12C", false},    // too short for mkstemp's six
        {"my_lesson.m.tmp-Ab12Cde", false},  // too long
        {"my_lesson.m.tmp-Ab_2.d", false},   // not mkstemp's letters
        {"my_bookmarks.m.tmp-Ab12Cd", false},
        {"x.my_lesson.m.tmp-Ab12Cd", false},
        {"my_lesson.m.damaged-20240520-140312", false},
    };
    TempDir dir;
    for (const Case& c : cases) ASSERT_TRUE(write_whole_file(dir.file(c.name), "x").ok());
    remove_interrupted_writes(dir.file("my_lesson.m"));
    // A file must exist exactly when its case is not marked as removed, so the check catches both
    // a leftover and a wrong removal.
    for (const Case& c : cases) EXPECT_EQ(std::filesystem::exists(dir.file(c.name)), !c.removed) << c.name;
    // A folder that is missing is no failure.
    EXPECT_NO_THROW(remove_interrupted_writes(dir.file("absent/my_lesson.m")));
}
