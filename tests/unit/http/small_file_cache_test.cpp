// Small files kept in memory between requests, on real files: every change on disk
// is seen at the next look-up, and what is answered from memory is what the file
// opened would give.
#include "http/file_validators.hpp"
#include "http/open_file.hpp"
#include "http/router.hpp"
#include "http/small_file_cache.hpp"
#include "http/static_files.hpp"
#include "temp_dir.hpp"
#include "test_client.hpp"
#include "test_server.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;
using http::SmallFileCache;

// Change time in nanoseconds, so that two times compare as plain integers: 2 s and 5 ns give
// 2000000005. A path that cannot be read gives -1, which is earlier than any time after 1970.
// Unlike the modification time, a program cannot set this one to a value of its choice.
std::int64_t change_time(const fs::path& path) {
    struct stat facts {};
    if (::stat(path.c_str(), &facts) != 0) return -1;
    return static_cast<std::int64_t>(facts.st_ctim.tv_sec) * 1'000'000'000 + facts.st_ctim.tv_nsec;
}

// Waits until the file system's clock has moved past the file's change time, so
// that a change made now gets a change time of its own.
void wait_for_clock_past(const fs::path& file) {
    // Two levels up from the file, next to the served folder: normally the same file system and so
    // the same clock, without adding an entry to the folder under test.
    const auto probe = file.parent_path().parent_path() / "clock-probe";
    const auto then = change_time(file);
    // File times can advance in steps coarser than the gap between two writes. The probe is
    // therefore rewritten, getting a fresh change time on each try, until it is later than the
    // file's.
    ASSERT_TRUE(wait_until([&] {
        write_file(probe, "x");
        return change_time(probe) > then;
    }));
}

void rewrite_in_place(const fs::path& file, const std::string& content) {
    // Opening for input as well as output keeps the old content and the inode, where output alone
    // would empty the file first. The new text must be at least as long as the old one, or the old
    // ending would remain.
    std::ofstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    out << content;
}

std::string content_of(const http::KeptFile& kept) {
    // Kept content is a stretch of shared bytes, given by its start and length, so exactly that
    // stretch is cut out.
    return kept.content.bytes->substr(static_cast<std::size_t>(kept.content.first),
                                      static_cast<std::size_t>(kept.content.length));
}

class SmallFileCacheTest : public ::testing::Test {
protected:
    fs::path folder() const { return dir.path() / "files"; }
    fs::path write(const std::string& relative, const std::string& content) const {
        return write_file(folder() / relative, content);
    }
    // Opened at the first use and then reused, so the folder must exist by then. A test that
    // deletes and recreates the folder has to reset the member, or the handle would still refer to
    // the deleted one.
    std::shared_ptr<const http::FolderHandle> handle() {
        if (!opened) opened = http::FolderHandle::open(folder());
        return opened;
    }
    // Opens the file and offers it to the cache, as a request that misses does.
    std::optional<std::string> keep(SmallFileCache& cache, const std::string& relative) {
        const auto file = handle()->open_file(relative);
        // The result is empty both when the file cannot be opened and when the cache declines it.
        if (!file) return std::nullopt;
        const auto kept = cache.keep(relative, *file);
        if (!kept) return std::nullopt;
        return content_of(*kept);
    }
    // Only looks and never fills the cache, so an empty result means a miss even when the file is
    // there on disk.
    std::optional<std::string> find(SmallFileCache& cache, const std::string& relative) {
        const auto kept = cache.find(*handle(), relative);
        if (!kept) return std::nullopt;
        return content_of(*kept);
    }

    TempDir dir;
    std::shared_ptr<const http::FolderHandle> opened;
};

struct DiskChange {
    const char* name;
    // Applied to the kept file "page.html" holding "first version"; "outside" is a
    // folder next to the served one.
    std::function<void(const fs::path& file, const fs::path& outside)> apply;
    std::optional<std::string> served_after;  // what a fresh open then gives
};

// Same size and the old modification time each time: only the inode or the change
// time tells these versions apart.
const DiskChange disk_changes[] = {
    {"rewritten in place with its old time",
     [](const fs::path& file, const fs::path&) {
         // Read before the rewrite, which moves the modification time, and put back after it. Both
         // texts are 13 bytes long, so the size does not give the change away either.
         const auto time = fs::last_write_time(file);
         rewrite_in_place(file, "other version");
         fs::last_write_time(file, time);
     },
     "other version"},
    {"replaced by another file renamed over it",
     [](const fs::path& file, const fs::path&) {
         const auto time = fs::last_write_time(file);
         // Written in the same folder, so the rename stays within one file system and puts the new
         // inode in place in a single step.
         const auto next = write_file(file.parent_path() / "page.html.new", "other version");
         fs::last_write_time(next, time);
         fs::rename(next, file);
     },
     "other version"},
    {"grown", [](const fs::path& file, const fs::path&) { std::ofstream(file, std::ios::app) << "!"; },
     "first version!"},
    {"removed", [](const fs::path& file, const fs::path&) { fs::remove(file); }, std::nullopt},
    {"replaced by a folder",
     [](const fs::path& file, const fs::path&) {
         fs::remove(file);
         fs::create_directory(file);
     },
     std::nullopt},
    {"replaced by a symlink out of the folder",
     [](const fs::path& file, const fs::path& outside) {
         fs::remove(file);
         // The link's target exists and is readable, so following it would give "other version";
         // an empty result shows that the link was refused, not that it was broken.
         fs::create_symlink(write_file(outside / "secret.html", "other version"), file);
     },
     std::nullopt},
};

TEST_F(SmallFileCacheTest, EveryChangeOnDiskIsSeenAtTheNextLookUp) {
    for (const auto& change : disk_changes) {
        SCOPED_TRACE(change.name);
        fs::remove_all(folder());
        fs::remove_all(dir.path() / "outside");
        const auto file = write("page.html", "first version");
        // The folder was deleted and made again, so the old handle must go before keep() opens a
        // new one.
        opened.reset();
        // With a settle time of zero a file can be kept right after it was written; the other
        // tests that expect a hit rely on this too.
        SmallFileCache cache(std::chrono::nanoseconds(0));
        EXPECT_EQ(keep(cache, "page.html"), "first version");
        EXPECT_EQ(find(cache, "page.html"), "first version");

        // Without this wait the change could get the same change time as the kept version, and the
        // rewrite in place would then look like no change at all.
        wait_for_clock_past(file);
        change.apply(file, dir.path() / "outside");
        // A stale entry is a plain miss even if the file has new content. The new version is found
        // only after keep() has taken it in, as the next two lines show.
        EXPECT_EQ(find(cache, "page.html"), std::nullopt);
        EXPECT_EQ(keep(cache, "page.html"), change.served_after);
        EXPECT_EQ(find(cache, "page.html"), change.served_after);
    }
}

TEST_F(SmallFileCacheTest, AFileChangedWithinTheSettleTimeIsNotKept) {
    write("page.html", "just written");
    // Thirty seconds is far longer than the test runs, so the file counts as too recent. The point
    // of the rule is that a second write within the same step of the clock would leave no trace in
    // the file's times.
    SmallFileCache cache(std::chrono::seconds(30));
    EXPECT_EQ(keep(cache, "page.html"), std::nullopt);
    EXPECT_EQ(find(cache, "page.html"), std::nullopt);
}

TEST_F(SmallFileCacheTest, KeepsFilesUpToTheSizeLimitOnly) {
    const auto limit = static_cast<std::size_t>(SmallFileCache::file_limit);
    // The limit is inclusive. An empty file is kept too, and its hit is an empty string, which
    // differs from no result.
    for (const std::size_t size : {std::size_t(0), std::size_t(1), limit - 1, limit, limit + 1, 4 * limit}) {
        SCOPED_TRACE(size);
        const std::string content(size, 'z');
        write("file.bin", content);
        SmallFileCache cache(std::chrono::nanoseconds(0));
        const auto kept = keep(cache, "file.bin");
        if (size <= limit) {
            EXPECT_EQ(kept, content);
            EXPECT_EQ(find(cache, "file.bin"), content);
        } else {
            EXPECT_EQ(kept, std::nullopt);
            EXPECT_EQ(find(cache, "file.bin"), std::nullopt);
        }
    }
}

// More bytes than the cache holds: it starts again, and no file is ever answered
// with another's content.
TEST_F(SmallFileCacheTest, BeyondItsCapacityEachFileKeepsItsOwnContent) {
    const auto limit = static_cast<std::size_t>(SmallFileCache::file_limit);
    // Three files more than the capacity holds at full size. Each is slightly smaller than the
    // limit, since its number replaces up to eight bytes: file 5 has 1 + limit - 8 bytes.
    const std::size_t files = SmallFileCache::capacity / limit + 3;
    // The leading number makes each content unique, so an answer taken from another file's entry
    // cannot pass.
    auto content = [&](std::size_t i) { return std::to_string(i) + std::string(limit - 8, 'c'); };
    for (std::size_t i = 0; i < files; ++i) write("f" + std::to_string(i), content(i));
    SmallFileCache cache(std::chrono::nanoseconds(0));
    for (std::size_t i = 0; i < files; ++i) EXPECT_EQ(keep(cache, "f" + std::to_string(i)), content(i)) << i;
    std::size_t found = 0;
    // Tests before it decrements, so the index runs from the last file down to 0 without wrapping
    // below zero.
    for (std::size_t i = files; i-- > 0;) {
        if (const auto kept = find(cache, "f" + std::to_string(i))) {
            EXPECT_EQ(*kept, content(i)) << i;
            ++found;
        }
    }
    // Some files must still be there and some must be gone; finding all of them would mean that
    // the capacity was not kept to.
    EXPECT_GT(found, 0u);
    EXPECT_LT(found, files);
    // The file added last must be present, so making room may not throw out the entry that needed
    // it.
    EXPECT_EQ(find(cache, "f" + std::to_string(files - 1)), content(files - 1));
}

// A reply from memory is the reply from the opened file, head and body.
class KeptReplyTest : public SmallFileCacheTest {
protected:
    // The folders compared differ only in this cache, and a null pointer means that files are
    // always opened. Each call makes a validator cache of its own, so neither folder can borrow
    // the other's results.
    http::StaticFolder folder_with(std::shared_ptr<SmallFileCache> cache) {
        return {"/resources", folder(), handle(), {}, {}, std::make_shared<http::FileValidatorCache>(),
                http::Caching::revalidate, std::move(cache)};
    }
    static http::Request request(std::vector<http::Header> headers, std::string method = "GET") {
        http::Request r;
        r.method = std::move(method);
        r.target = "/resources/sub/page.html";
        r.path = r.target;
        r.headers = std::move(headers);
        return r;
    }
    // Brings the three body forms, text, shared bytes and a range of an open file, down to one
    // string, so that replies can be compared whatever carries them.
    static std::string body_of(const http::Reply& reply) {
        if (const auto* text = std::get_if<std::string>(&reply.body)) return *text;
        if (const auto* shared = std::get_if<http::SharedBytes>(&reply.body))
            return shared->bytes->substr(static_cast<std::size_t>(shared->first),
                                         static_cast<std::size_t>(shared->length));
        const auto& file = std::get<http::FileRange>(reply.body);
        std::string bytes(static_cast<std::size_t>(file.length), '\0');
        // Reads at the given offset without moving the file's position. A short read gives a
        // marker text, so it fails the comparison instead of passing as zero bytes.
        const auto got = ::pread(file.file.native_handle(), bytes.data(), bytes.size(), static_cast<off_t>(file.first));
        return got == static_cast<ssize_t>(bytes.size()) ? bytes : "<short read>";
    }
    // Fields are listed in the order in which the reply holds them, so a different order counts as
    // a difference too.
    static std::string head_of(const http::Reply& reply) {
        std::string text = std::to_string(reply.head.result_int()) + "\n";
        for (const auto& field : reply.head) text += std::string(field.name_string()) + ": " + std::string(field.value()) + "\n";
        return text;
    }
};

TEST_F(KeptReplyTest, RepliesFromMemoryMatchRepliesFromTheFile) {
    std::string content;
    // 300 bytes, numbered 0 to 299, in a repeating alphabet, so a range from the wrong place gives
    // other letters: bytes 10 to 19 are "klmnopqrst".
    for (int i = 0; i < 300; ++i) content += static_cast<char>('a' + i % 26);
    write("sub/page.html", content);
    const auto kept_folder = folder_with(std::make_shared<SmallFileCache>(std::chrono::nanoseconds(0)));
    const auto plain_folder = folder_with(nullptr);
    ASSERT_TRUE(http::static_file_reply(kept_folder, request({})));  // the miss that keeps it
    // Makes sure that the file really is in memory; otherwise the comparison below would set one
    // opened file against another.
    ASSERT_TRUE(kept_folder.small_files->find(*handle(), "sub/page.html"));
    // Taken from the folder without a cache and then sent to both, so the reply from memory must
    // recognize the same tag.
    const auto tag = std::string(http::static_file_reply(plain_folder, request({}))->head["ETag"]);
    ASSERT_FALSE(tag.empty());

    // "bytes=290-" asks for the last ten bytes and "bytes=300-" starts just past the end, where
    // nothing can be served. With If-Range an outdated tag turns the range into the whole file. A
    // matching If-None-Match leaves no body to send.
    const std::vector<std::pair<std::vector<http::Header>, std::string>> cases = {
        {{}, "GET"},
        {{}, "HEAD"},
        {{{"Range", "bytes=10-19"}}, "GET"},
        {{{"Range", "bytes=-7"}}, "GET"},
        {{{"Range", "bytes=290-"}}, "GET"},
        {{{"Range", "bytes=300-"}}, "GET"},
        {{{"Range", "bytes=0-0"}, {"If-Range", tag}}, "GET"},
        {{{"Range", "bytes=0-0"}, {"If-Range", "\"old\""}}, "GET"},
        {{{"If-None-Match", tag}}, "GET"},
        {{{"If-None-Match", "\"old\""}}, "HEAD"},
    };
    for (const auto& [headers, method] : cases) {
        const auto from_file = http::static_file_reply(plain_folder, request(headers, method));
        const auto from_memory = http::static_file_reply(kept_folder, request(headers, method));
        ASSERT_TRUE(from_file && from_memory);
        const auto label = method + (headers.empty() ? "" : " " + headers[0].name + ": " + headers[0].value);
        // Shared bytes must appear exactly where the other reply has a file range. This shows that
        // content came from memory, and that replies without file content have none on either
        // side.
        EXPECT_EQ(std::holds_alternative<http::SharedBytes>(from_memory->body),
                  std::holds_alternative<http::FileRange>(from_file->body))
            << label;
        EXPECT_EQ(head_of(*from_memory), head_of(*from_file)) << label;
        EXPECT_EQ(http::body_size(*from_memory), http::body_size(*from_file)) << label;
        EXPECT_EQ(body_of(*from_memory), body_of(*from_file)) << label;
    }
}

}  // namespace
}  // namespace kestrova::test
