/*
 * Unpacks archives made on the spot into a folder that already holds a lesson, then compares the
 * whole folder with an expected map of names to contents. The shared fixture supplies the folder,
 * the archive path and the starting files. Successful cases add to or replace entries of that map;
 * refused ones must leave it exactly as it was. Most cases also list the parent folder, to catch
 * anything left beside the target. Parameterized suites cover entry names that point outside, and
 * archives that are damaged, oversized or hold forbidden entries.
 */
#include "archive/extract_archive.hpp"

#include "archive/pack_folder.hpp"
#include "temp_dir.hpp"
#include "zip_maker.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <unordered_set>

namespace kestrova::archive {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;
using test::folder_contents;
using test::ZipMaker;

// Makes missing parent folders first, because opening a stream does not create them.
void put(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// A file that cannot be opened reads as an empty string, so a missing file shows up as a content
// mismatch.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The folder's parent holds only the folder, the archive and the outside file: a
// scratch folder left behind or a file written beside the target shows up here.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted to compare with a literal
    // list.
    std::sort(out.begin(), out.end());
    return out;
}

class ExtractArchive : public testing::Test {
protected:
    // Has to stay the first member: the two paths below are initialized from it, and members are
    // initialized in the order of declaration.
    test::TempDir temp;
    fs::path target = temp.path() / "lesson";
    fs::path archive = temp.path() / "in.lesson";
    // Describes what the target holds before extraction. SetUp writes it to disk, and a test that
    // adds something to the target first must refresh it before comparing.
    Files before{{"my_lesson.m", "current lesson"}, {"picture.png", "current picture"}};

    void SetUp() override {
        for (const auto& [name, content] : before) put(target / name, content);
    }

    // Checks all that a refusal promises: the expected error, a reason in words, the same files as
    // before and nothing new beside the target. It fits only tests that put nothing else into the
    // temporary folder.
    void expect_untouched(const ArchiveResult& result, ArchiveError error) {
        EXPECT_EQ(result.error(), error) << result.reason();
        EXPECT_FALSE(result.reason().empty());
        EXPECT_EQ(folder_contents(target), before);
        EXPECT_EQ(names_in(temp.path()), (std::vector<std::string>{"in.lesson", "lesson"}));
    }
};

TEST_F(ExtractArchive, ReplacesFilesOfTheSameNameAndKeepsTheOthers) {
    ZipMaker(archive).add("my_lesson.m", "new lesson").add("notes/n1.t", "<p>note</p>").write();

    ASSERT_TRUE(extract_archive(archive, target));

    EXPECT_EQ(
        folder_contents(target),
        (Files{{"my_lesson.m", "new lesson"}, {"notes/n1.t", "<p>note</p>"}, {"picture.png", "current picture"}}));
    EXPECT_EQ(names_in(temp.path()), (std::vector<std::string>{"in.lesson", "lesson"}));
}

TEST_F(ExtractArchive, RoundTripsWhatWasPacked) {
    const fs::path source = temp.path() / "source";
    put(source / "my_lesson.m", "tree");
    // Adds a larger binary file two folders down, so the round trip also covers nested folders and
    // more than a few bytes of content.
    put(source / "a" / "b" / "c.bin", std::string(200000, '\7'));
    const fs::path packed = temp.path() / "packed.zip";
    ASSERT_TRUE(pack_folder(source, packed));
    // This folder does not exist yet, so extraction has to create its target as well.
    const fs::path fresh = temp.path() / "fresh";

    ASSERT_TRUE(extract_archive(packed, fresh));
    EXPECT_EQ(folder_contents(fresh), folder_contents(source));
}

struct ContainedCase {
    const char* entry;
    const char* lands_at;
};

// The fixture already derives from testing::Test, so only the parameter interface is added here.
// TestWithParam would bring in a second Test base.
class ExtractContained : public ExtractArchive, public testing::WithParamInterface<ContainedCase> {};

TEST_P(ExtractContained, EntryLandsInsideTheTarget) {
    ZipMaker(archive).add(GetParam().entry, "payload").write();

    ASSERT_TRUE(extract_archive(archive, target));

    Files expected = before;
    // Adds a new file in most cases, but for "./my_lesson.m" it replaces the content of the
    // existing one.
    expected[GetParam().lands_at] = "payload";
    EXPECT_EQ(folder_contents(target), expected);
    EXPECT_EQ(names_in(temp.path()), (std::vector<std::string>{"in.lesson", "lesson"}));
    // An absolute name must be taken as relative to the target, never as a place in the real file
    // system.
    EXPECT_FALSE(fs::exists("/etc/kestrova-test-x"));
}

INSTANTIATE_TEST_SUITE_P(HostileNames, ExtractContained,
                         testing::Values(ContainedCase{"../x", "x"}, ContainedCase{"../../../../x", "x"},
                                         ContainedCase{"/etc/kestrova-test-x", "etc/kestrova-test-x"},
                                         ContainedCase{"C:\\x", "x"}, ContainedCase{"..\\..\\x", "x"},
                                         ContainedCase{"a/../../b", "a/b"},
                                         ContainedCase{"./my_lesson.m", "my_lesson.m"}));

// The function writes the bad archive to the path it is given, when the test runs. Empty limits
// stand for the defaults of ExtractLimits.
struct RefusedCase {
    const char* name;
    std::function<void(const fs::path&)> make;
    ArchiveError error;
    ExtractLimits limits;
};

class ExtractRefused : public ExtractArchive, public testing::WithParamInterface<RefusedCase> {};

TEST_P(ExtractRefused, TargetStaysExactlyAsItWas) {
    GetParam().make(archive);
    expect_untouched(extract_archive(archive, target, GetParam().limits), GetParam().error);
}

// Sets the unpacked size recorded for the first entry, in its local header and in the
// directory, so the archive is consistent but lies about how much its data expands to.
void claim_size(const fs::path& path, std::uint32_t size) {
    std::string bytes = read(path);
    auto patch = [&](std::size_t at) {
        // Writes the number with its lowest byte first, as zip stores it: 1000 is 0x3E8 and
        // becomes E8 03 00 00.
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((size >> (8 * i)) & 0xff);
    };
    // The unpacked size lies 22 bytes into a local header, and the first header starts the file.
    // In a directory record it lies 24 bytes in. The search from the end finds the last record,
    // which is the first entry's only in an archive of one entry, as its caller makes.
    patch(22);
    patch(bytes.rfind(std::string("PK\1\2", 4)) + 24);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

const std::uint64_t gibibyte = std::uint64_t{1} << 30;
// 256 MiB is a quarter of the gibibyte of zeros used below, so those archives exceed it while the
// entry count stays far under its bound.
const ExtractLimits small_bound{65536, 256u << 20};

INSTANTIATE_TEST_SUITE_P(
    HostileArchives, ExtractRefused,
    testing::Values(
        RefusedCase{
            "Symlink",
            [](const fs::path& p) { ZipMaker(p).add("a.txt", "a").add("link", "/etc/passwd", S_IFLNK | 0777).write(); },
            ArchiveError::forbidden_entry,
            {}},
        RefusedCase{"Device",
                    [](const fs::path& p) { ZipMaker(p).add("a.txt", "a").add("tty", "", S_IFCHR | 0666).write(); },
                    ArchiveError::forbidden_entry,
                    {}},
        RefusedCase{"Fifo",
                    [](const fs::path& p) { ZipMaker(p).add("pipe", "", S_IFIFO | 0644).write(); },
                    ArchiveError::forbidden_entry,
                    {}},
        RefusedCase{"TooManyEntries",
                    [](const fs::path& p) {
                        ZipMaker maker(p);
                        // The files are empty, so the byte bound cannot be what refuses them:
                        // 10000 entries against a limit of 5000 is the only excess.
                        for (int i = 0; i < 10000; ++i) maker.add("f" + std::to_string(i), "");
                        maker.write();
                    },
                    ArchiveError::too_large,
                    {5000, gibibyte}},
        RefusedCase{"ZerosBomb",
                    [](const fs::path& p) { ZipMaker(p).add("a.txt", "a").add_zeros("zeros", gibibyte).write(); },
                    ArchiveError::too_large, small_bound},
        RefusedCase{"ZerosBombOnARoomyDisk",  // a thousand to one: far past what real files deflate to
                    [](const fs::path& p) { ZipMaker(p).add("a.txt", "a").add_zeros("zeros", 100u << 20).write(); },
                    ArchiveError::too_large,
                    {}},
        RefusedCase{"ZerosBombClaimingToBeSmall",
                    [](const fs::path& p) {
                        ZipMaker(p).add_zeros("zeros", gibibyte).write();
                        // With 1000 bytes recorded, the entry looks small enough to pass a check
                        // of declared sizes. The mismatch can show only while the data is
                        // unpacked, hence a damaged entry and not a size error.
                        claim_size(p, 1000);
                    },
                    ArchiveError::damaged_entry, small_bound},
        RefusedCase{"Truncated",
                    [](const fs::path& p) {
                        ZipMaker(p).add("my_lesson.m", "new").add("big", std::string(100000, 'z')).write();
                        // The zip directory is at the end of the file, so cutting off the second
                        // half removes it and the rest no longer counts as an archive.
                        fs::resize_file(p, fs::file_size(p) / 2);
                    },
                    ArchiveError::not_an_archive,
                    {}},
        RefusedCase{"DamagedData",
                    [](const fs::path& p) {
                        std::string text;
                        // The numbers jump about so that the text does not deflate to almost
                        // nothing. The damage below needs well over 164 bytes of compressed data
                        // to land in.
                        for (int i = 0; i < 20000; ++i) text += std::to_string(i * 7919 % 10007) + ",";
                        ZipMaker(p).add("my_lesson.m", "new").add("data.txt", text).write();
                        std::string bytes = read(p);
                        // The first match is the name in the local header, since the directory
                        // comes later in the file. Adding 8 steps over the name itself and 100
                        // more goes well into the data.
                        const auto at = bytes.find("data.txt") + 8 + 100;  // inside the deflated data
                        // Inverting guarantees that every one of the 64 bytes changes. The file
                        // keeps its length and its directory, so the archive still opens and only
                        // the entry is bad.
                        for (std::size_t i = 0; i < 64; ++i) bytes[at + i] = static_cast<char>(~bytes[at + i]);
                        std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
                    },
                    ArchiveError::damaged_entry,
                    {}},
        RefusedCase{"NotAZip",
                    [](const fs::path& p) { put(p, "<html>this is no archive</html>"); },
                    ArchiveError::not_an_archive,
                    {}},
        RefusedCase{"Empty", [](const fs::path& p) { put(p, ""); }, ArchiveError::not_an_archive, {}}),
    [](const testing::TestParamInfo<RefusedCase>& param_info) { return param_info.param.name; });

TEST_F(ExtractArchive, NamesWithoutTheUtf8MarkAreReadAsCp866) {
    // As Russian Windows writes them: "урок/письмо.t" and "Ёж.png" in CP866, no mark.
    ZipMaker(archive)
        .add("\xE3\xE0\xAE\xAA/\xAF\xA8\xE1\xEC\xAC\xAE.t", "письмо")
        .add("\xF0\xA6.png", "ёж")
        .add("заметка.t", "marked")
        .write();

    ASSERT_TRUE(extract_archive(archive, target));

    // The third name is plain UTF-8 and must come out unchanged next to the two CP866 ones, so the
    // encoding is settled for each entry and not once for the archive.
    Files expected = before;
    expected["урок/письмо.t"] = "письмо";
    expected["Ёж.png"] = "ёж";
    expected["заметка.t"] = "marked";
    EXPECT_EQ(folder_contents(target), expected);
}

TEST_F(ExtractArchive, OnlyTheChosenEntriesAreUnpacked) {
    ZipMaker(archive).add("my_lesson.m", "new lesson").add("payload", "p").add("deep/dir/x.m", "x").write();
    std::vector<std::string> offered;
    // The choice sees the contents before anything is written and fills the set with the paths to
    // unpack. Returning an empty result means success, and extraction goes on with that set.
    const EntryChoice lesson_only = [&](const ArchiveContents& contents, const ExtractLimits&,
                                        std::unordered_set<std::string>& chosen) {
        for (const ArchiveEntry& entry : contents.entries()) offered.push_back(entry.path);
        chosen.insert("my_lesson.m");
        return ArchiveResult{};
    };

    ASSERT_TRUE(extract_archive(archive, target, {}, {}, lesson_only));

    // Every entry is offered, in archive order, including those that are then left out.
    EXPECT_EQ(offered, (std::vector<std::string>{"my_lesson.m", "payload", "deep/dir/x.m"}));
    Files expected = before;
    expected["my_lesson.m"] = "new lesson";
    EXPECT_EQ(folder_contents(target), expected);
    EXPECT_EQ(names_in(temp.path()), (std::vector<std::string>{"in.lesson", "lesson"}));
}

TEST_F(ExtractArchive, AChoiceThatRefusesLeavesTheTargetAsItWas) {
    ZipMaker(archive).add("my_lesson.m", "garbage").write();
    const EntryChoice refuse = [](const ArchiveContents& contents, const ExtractLimits& limits,
                                  std::unordered_set<std::string>&) {
        std::string data;
        // A failed read is passed on as it is. Otherwise the choice refuses with an error of its
        // own that quotes the data, which shows that it can inspect an entry before deciding. The
        // lookup is dereferenced directly because this archive does contain the name.
        if (auto read = contents.read(*contents.find("my_lesson.m"), limits.max_total_bytes, data); !read) return read;
        return ArchiveResult{ArchiveError::damaged_entry, "my_lesson.m: " + data};
    };
    expect_untouched(extract_archive(archive, target, {}, {}, refuse), ArchiveError::damaged_entry);
}

TEST_F(ExtractArchive, TenThousandEntriesWithinTheBound) {
    ZipMaker maker(archive);
    // The same number of entries that is refused under a limit of 5000 above passes here with the
    // default limits.
    for (int i = 0; i < 10000; ++i) maker.add("many/f" + std::to_string(i) + ".t", std::to_string(i));
    maker.write();

    ASSERT_TRUE(extract_archive(archive, target));

    const auto files = folder_contents(target);
    // The two files from the fixture are still there, so 10002 are expected.
    EXPECT_EQ(files.size(), 10000u + before.size());
    EXPECT_EQ(files.at("many/f9999.t"), "9999");
}

TEST_F(ExtractArchive, ALinkInTheTargetDoesNotLeadEntriesOutOfIt) {
    const fs::path outside = temp.path() / "outside";
    fs::create_directories(outside);
    fs::create_directory_symlink(outside, target / "sub");
    // The link is now part of the target, so the expected state is taken again after making it.
    before = folder_contents(target);
    ZipMaker(archive).add("sub/x", "payload").write();

    const auto result = extract_archive(archive, target);

    // A link standing where a folder is needed fails the extraction. Following it would have put
    // the file into the outside folder.
    EXPECT_EQ(result.error(), ArchiveError::file_system);
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_EQ(folder_contents(target), before);
}

TEST_F(ExtractArchive, AFolderInTheWayOfAFileRefusesTheWhole) {
    // The folder is not empty, so it could not simply be swapped for the file of the same name.
    fs::create_directories(target / "notes.t" / "inner");
    ZipMaker(archive).add("my_lesson.m", "new lesson").add("notes.t", "note").write();

    EXPECT_EQ(extract_archive(archive, target).error(), ArchiveError::file_system);
    // The lesson comes first in the archive and has no conflict of its own, yet it must not be
    // replaced: one blocked entry stops all of them.
    EXPECT_EQ(read(target / "my_lesson.m"), "current lesson");
}

TEST_F(ExtractArchive, ALinkInTheTargetIsReplacedNotWrittenThrough) {
    const fs::path outside = temp.path() / "outside.txt";
    put(outside, "outside");
    // Here the link stands at the file's own name, not at a folder on the way to it. It is
    // replaced by a regular file, and what it pointed to keeps its content.
    fs::create_symlink(outside, target / "note.t");
    ZipMaker(archive).add("note.t", "from archive").write();

    ASSERT_TRUE(extract_archive(archive, target));

    EXPECT_EQ(read(outside), "outside");
    EXPECT_FALSE(fs::is_symlink(target / "note.t"));
    EXPECT_EQ(read(target / "note.t"), "from archive");
}

TEST_F(ExtractArchive, ProgressCountsEveryFileAndByte) {
    // One file of 3 MiB, one of 3 bytes and a folder entry. The folder must not count as a file,
    // so the totals are 2 files and 3145728 + 3 = 3145731 bytes.
    ZipMaker(archive).add("a", std::string(3 << 20, 'a')).add("b/c", "xyz").add("dir/", "", S_IFDIR | 0755).write();
    std::vector<ArchiveProgress> seen;

    ASSERT_TRUE(extract_archive(archive, target, {}, [&](const ArchiveProgress& p) { seen.push_back(p); }));

    // Stops the test when there are too few reports, which also keeps the calls to back() below
    // from running on an empty list.
    ASSERT_GE(seen.size(), 4u);
    // Equal neighbours are allowed, since a report may come without new bytes, but the count must
    // never go back.
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i].bytes_done, seen[i - 1].bytes_done);
    EXPECT_EQ(seen.back().files_done, 2u);
    EXPECT_EQ(seen.back().files_total, 2u);
    EXPECT_EQ(seen.back().bytes_done, (3u << 20) + 3u);
    EXPECT_EQ(seen.back().bytes_total, seen.back().bytes_done);
}

}  // namespace
}  // namespace kestrova::archive
