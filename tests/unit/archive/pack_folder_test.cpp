/*
 * Builds small folders on disk, packs them into a zip archive and reads the archive back to check
 * names, contents, compression methods, progress and errors. Each test fills its own temporary
 * directory through put, calls pack_folder, and then inspects the result with archive_entries; one
 * test also unpacks it with extract_archive and compares the bytes through read_back. The archive
 * lies beside the packed folder, except in the test that places it inside on purpose.
 */
#include "archive/pack_folder.hpp"

#include "archive/extract_archive.hpp"

#include "temp_dir.hpp"
#include "zip_maker.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>

namespace kestrova::archive {
namespace {

namespace fs = std::filesystem;
using test::archive_entries;

// Missing parent folders are created first, so a test can name a nested path directly. The stream
// is a temporary that closes at the end of its statement, so the content has left its buffer
// before pack_folder reads the file.
void put(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

class PackFolder : public testing::Test {
protected:
    // Declared before folder and archive, because their initialisers call temp.path() and members
    // are initialised in order of declaration.
    test::TempDir temp;
    fs::path folder = temp.path() / "lesson";
    fs::path archive = temp.path() / "out.lesson";

    void SetUp() override { fs::create_directories(folder); }
};

TEST_F(PackFolder, EveryRegularFileUnderItsRelativeNameDeflated) {
    put(folder / "my_lesson.m", "tree");
    put(folder / "notes" / "deep" / "n1.t", std::string(10000, 'a'));
    // The length 6 is needed: without it the string would end at the NUL, after the four bytes
    // 0x89, P, N and G.
    put(folder / "урок.png", std::string("\x89PNG\0\1", 6));
    // A folder without files leaves no entry, hence three entries below and not four.
    fs::create_directories(folder / "empty");

    ASSERT_TRUE(pack_folder(folder, archive));

    const auto entries = archive_entries(archive);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries.at("my_lesson.m").content, "tree");
    EXPECT_EQ(entries.at("notes/deep/n1.t").content, std::string(10000, 'a'));
    EXPECT_EQ(entries.at("урок.png").content, std::string("\x89PNG\0\1", 6));
    for (const auto& [name, entry] : entries) EXPECT_EQ(entry.method, ZIP_CM_DEFLATE) << name;
}

std::string read_back(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The seed is fixed, so each run tests the same bytes. The cast keeps the low eight bits of each
// 64-bit number.
std::string random_bytes(std::size_t size) {
    std::mt19937_64 random(11);
    std::string out(size, '\0');
    for (auto& c : out) c = static_cast<char>(random());
    return out;
}

TEST_F(PackFolder, CompressedFilesAreStoredAndTheRestDeflated) {
    const std::string noise = random_bytes(200 << 10);
    const std::string text(200 << 10, 'a');
    put(folder / "clip.mp4", text);              // named by the caller: stored whatever it holds
    put(folder / "noise.bin", noise);            // not named, but deflate cannot shrink it
    put(folder / "small_noise.bin", noise.substr(0, 1000));  // too small to be worth the test
    put(folder / "page.html", text);
    // The fourth argument decides by entry name alone; the empty third one leaves out the progress
    // callback.
    const auto named = [](std::string_view name) { return name.ends_with(".mp4"); };

    ASSERT_TRUE(pack_folder(folder, archive, {}, named));

    const auto entries = archive_entries(archive);
    const std::map<std::string, int> methods{
        {"clip.mp4", ZIP_CM_STORE}, {"noise.bin", ZIP_CM_STORE}, {"small_noise.bin", ZIP_CM_DEFLATE}, {"page.html", ZIP_CM_DEFLATE}};
    for (const auto& [name, method] : methods) EXPECT_EQ(entries.at(name).method, method) << name;
    EXPECT_EQ(entries.at("clip.mp4").content, text);
    EXPECT_EQ(entries.at("noise.bin").content, noise);

    // Stored entries must also survive the project's own extractor, not only the reader used by
    // the tests.
    const fs::path out = temp.path() / "unpacked";
    ASSERT_TRUE(extract_archive(archive, out));
    EXPECT_EQ(read_back(out / "noise.bin"), noise);
    EXPECT_EQ(read_back(out / "clip.mp4"), text);
}

TEST_F(PackFolder, EmptyFolderGivesAnArchiveWithoutEntries) {
    ASSERT_TRUE(pack_folder(folder, archive));
    EXPECT_TRUE(archive_entries(archive).empty());
}

TEST_F(PackFolder, LinksArePackedOnlyWhenTheyLeadToAFileInside) {
    put(folder / "real.txt", "inside");
    put(temp.path() / "secret.txt", "outside");
    fs::create_directories(temp.path() / "outer");
    put(temp.path() / "outer" / "more.txt", "outside too");
    // Only alias.txt leads to a regular file within the folder. The two leaks reach secret.txt by
    // an absolute and by a relative target, outer_dir leads to a directory outside, loop leads
    // back to the folder itself and would recurse without end if followed, and dangling has no
    // target at all.
    fs::create_symlink(folder / "real.txt", folder / "alias.txt");
    fs::create_symlink(temp.path() / "secret.txt", folder / "leak.txt");
    fs::create_symlink("../secret.txt", folder / "relative_leak.txt");
    fs::create_symlink(temp.path() / "outer", folder / "outer_dir");
    fs::create_symlink(folder, folder / "loop");
    fs::create_symlink(folder / "missing", folder / "dangling");

    ASSERT_TRUE(pack_folder(folder, archive));

    const auto entries = archive_entries(archive);
    std::vector<std::string> names;
    for (const auto& [name, entry] : entries) names.push_back(name);
    // The vectors are compared in order, so the entries have to come sorted by name.
    EXPECT_EQ(names, (std::vector<std::string>{"alias.txt", "real.txt"}));
    EXPECT_EQ(entries.at("alias.txt").content, "inside");
}

TEST_F(PackFolder, TheArchiveIsNeverPackedIntoItself) {
    put(folder / "a.txt", "a");
    const fs::path inside = folder / "self.lesson";
    put(inside, "an old archive");  // replaced, and not packed as a file of the folder

    ASSERT_TRUE(pack_folder(folder, inside));
    ASSERT_TRUE(pack_folder(folder, inside));  // again, now that a real archive lies there

    const auto entries = archive_entries(inside);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.at("a.txt").content, "a");
}

TEST_F(PackFolder, ReplacesAnExistingArchive) {
    put(folder / "first.txt", "1");
    ASSERT_TRUE(pack_folder(folder, archive));
    // With first.txt gone from the folder, an archive that was added to instead of replaced would
    // still hold it and have two entries.
    fs::remove(folder / "first.txt");
    put(folder / "second.txt", "2");

    ASSERT_TRUE(pack_folder(folder, archive));
    const auto entries = archive_entries(archive);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries.contains("second.txt"));
}

TEST_F(PackFolder, ProgressCountsEveryFileAndByte) {
    // 3 << 20 is 3145728 bytes; with the five of small.txt the expected total is 3145733.
    put(folder / "big.bin", std::string(3 << 20, 'x'));
    put(folder / "a" / "small.txt", "12345");
    std::vector<ArchiveProgress> seen;

    ASSERT_TRUE(pack_folder(folder, archive, [&](const ArchiveProgress& p) { seen.push_back(p); }));

    ASSERT_GE(seen.size(), 3u);  // big.bin reports on its way, not only when it is done
    // Neither counter may go backwards between two reports; equal values are allowed, since a
    // report in the middle of a file finishes no file.
    for (std::size_t i = 1; i < seen.size(); ++i) {
        EXPECT_GE(seen[i].bytes_done, seen[i - 1].bytes_done);
        EXPECT_GE(seen[i].files_done, seen[i - 1].files_done);
    }
    const auto& last = seen.back();
    EXPECT_EQ(last.files_total, 2u);
    EXPECT_EQ(last.files_done, 2u);
    EXPECT_EQ(last.bytes_total, (3u << 20) + 5u);
    EXPECT_EQ(last.bytes_done, last.bytes_total);
}

TEST_F(PackFolder, FailuresAreReportedWithTheirCause) {
    const auto missing = pack_folder(temp.path() / "no-such-folder", archive);
    EXPECT_EQ(missing.error(), ArchiveError::file_system);
    EXPECT_FALSE(missing.reason().empty());
    // A failed run must not leave an archive behind at the target path.
    EXPECT_FALSE(fs::exists(archive));

    put(folder / "a.txt", "a");
    // Here the folder is fine and the target's parent is missing: pack_folder reports that and
    // does not create the parent.
    const auto unwritable = pack_folder(folder, temp.path() / "no-such-folder" / "out.lesson");
    EXPECT_EQ(unwritable.error(), ArchiveError::file_system);
    EXPECT_FALSE(unwritable.reason().empty());
}

}  // namespace
}  // namespace kestrova::archive
