/*
 * Runs the packing and unpacking jobs on temporary folders and checks the files, the callbacks and
 * the log they leave. A job hands its callbacks to TestLoop, whose queue the test's thread empties
 * in run_until until JobOutcome reports the end. Each job lives in an inner scope, so it is
 * destroyed before the results are looked at. The refusal tests compare the lesson folder before
 * and after, since an unpacking must either bring in the whole lesson or change nothing. One test
 * kills an unpacking in a child process and checks what the next clean-up removes, and the last
 * suite checks how an uploaded name is cut down.
 */
#include "lesson/archive_jobs.hpp"
#include "lesson/lesson_archive.hpp"

#include "models/object_stream.hpp"
#include "models/tree_document.hpp"

#include "../archive/zip_maker.hpp"
#include "lesson_fixture.hpp"
#include "log_capture.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <mutex>
#include <random>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrova::lesson {
namespace {

namespace fs = std::filesystem;

// Stands in for the event loop: posted functions run on the test's thread, in order.
class TestLoop {
public:
    // The returned function keeps a pointer to this loop, so the loop must outlive the job it is
    // given to. It may be called from another thread, which is why the queue is touched only under
    // the lock.
    PostToLoop poster() {
        return [this](std::function<void()> f) {
            const std::lock_guard lock(mutex_);
            queue_.push_back(std::move(f));
            ready_.notify_one();
        };
    }
    // False when nothing more was posted for a long while before done was set.
    bool run_until(const bool& done) {
        // done is read without the lock because it is set by a posted function, and those run
        // right here on the same thread.
        while (!done) {
            std::unique_lock lock(mutex_);
            // The condition is tested before sleeping as well as after each wake-up, so a function
            // posted before the wait began is not missed and a spurious wake-up does not reach an
            // empty queue.
            if (!ready_.wait_for(lock, std::chrono::seconds(60), [&] { return !queue_.empty(); })) return false;
            auto f = std::move(queue_.front());
            queue_.pop_front();
            // Unlocked before the call, so that the function can post another one; with the lock
            // held that would block forever on the same mutex.
            lock.unlock();
            f();
        }
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
};

// Collects what a job reports. Its callbacks keep a pointer to it, so it must stay where it is and
// be declared before the job, which then goes first.
struct JobOutcome {
    bool finished = false;
    bool ok = false;
    int done_calls = 0;
    std::vector<archive::ArchiveProgress> progress;
    // Taken when the outcome is made, so an outcome has to be made on the thread that will run the
    // loop.
    std::thread::id loop_thread = std::this_thread::get_id();
    bool all_on_the_loop = true;

    ArchiveJobCallbacks callbacks() {
        return {[this](const archive::ArchiveProgress& p) {
                    progress.push_back(p);
                    // Once false it stays false, so one call on a wrong thread is enough to fail
                    // the check at the end.
                    all_on_the_loop = all_on_the_loop && std::this_thread::get_id() == loop_thread;
                },
                [this](bool result) {
                    all_on_the_loop = all_on_the_loop && std::this_thread::get_id() == loop_thread;
                    ok = result;
                    finished = true;
                    ++done_calls;
                }};
    }
};

using test::folder;
using test::item;

class ArchiveJobs : public testing::Test {
public:
    test::LessonFolder lesson;
    TestLoop loop;

    // The bytes of a lesson file holding these nodes.
    std::string tree_file(models::List nodes) {
        // Saves through the real document class and hands back the bytes, so the archives hold
        // what a lesson file holds on disk. Each call writes over the same tree.m, which lies
        // outside the lesson folder and so does not show up in comparisons of it.
        models::BaseData document;
        *document.data = std::move(nodes);
        const std::string path = (lesson.temp.path() / "tree.m").string();
        if (!document.save(path)) throw std::runtime_error("tree file not written");
        return read(path);
    }
    // Unpacks the archive as the load dialog does; whether it went well.
    bool load(const std::string& archive) {
        JobOutcome outcome;
        {
            // The name is the one the browser would send, while archive is the path where the
            // bytes really are.
            auto job = start_lesson_unpacking(lesson.folders, "урок.lesson", archive, loop.poster(),
                                              outcome.callbacks());
            // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in
            // a function that returns bool.
            EXPECT_TRUE(loop.run_until(outcome.finished));
        }
        return outcome.ok;
    }

    // A file that cannot be opened reads as an empty string, so this alone does not tell a missing
    // file from an empty one.
    std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST_F(ArchiveJobs, SavingPacksTheLessonFolderIntoTheScratchFolder) {
    test::put_file(lesson.path("my_lesson.m"), "tree");
    test::put_file(lesson.path("clip.mp4"), std::string(3 << 20, 'v'));
    // An archive from an earlier save, which the preparation has to clear away before the new one
    // is packed.
    test::put_file(lesson.folders.scratch_folder() + "/old.lesson", "from the last save");
    ASSERT_TRUE(prepare_scratch_folder_for_saving(lesson.folders));
    EXPECT_TRUE(fs::is_empty(lesson.folders.scratch_folder()));

    JobOutcome outcome;
    {
        auto job = start_lesson_packing(lesson.folders, loop.poster(), outcome.callbacks());
        ASSERT_TRUE(loop.run_until(outcome.finished));
    }

    EXPECT_TRUE(outcome.all_on_the_loop);
    EXPECT_TRUE(outcome.ok);
    // The end must be told exactly once; a second call could close or restart something in the
    // real caller.
    EXPECT_EQ(outcome.done_calls, 1);
    ASSERT_FALSE(outcome.progress.empty());
    // The tree and the clip make two files; the last progress report carries the total.
    EXPECT_EQ(outcome.progress.back().files_total, 2u);
    const auto entries = test::archive_entries(lesson.folders.saved_archive());
    EXPECT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.at("my_lesson.m").content, "tree");
}

TEST_F(ArchiveJobs, LoadingUnpacksIntoTheLessonFolderAndRemovesTheScratchFolder) {
    const std::string made = (lesson.temp.path() / "made.lesson").string();
    const std::string new_tree = tree_file({folder("rootlesson", {item("n1", "text", lesson.path("n1.t"))})});
    test::ZipMaker(made).add("my_lesson.m", new_tree).add("n1.t", "<p>note</p>").write();
    // A lesson already in place, so the test shows that loading replaces it and does not merely
    // fill an empty folder.
    test::put_file(lesson.path("my_lesson.m"), "old tree");

    JobOutcome outcome;
    {
        // Some browsers send a made-up Windows path with the name; only its last part may be used.
        auto job = start_lesson_unpacking(lesson.folders, "C:\\fakepath\\урок.lesson", made, loop.poster(),
                                          outcome.callbacks());
        ASSERT_TRUE(loop.run_until(outcome.finished));
    }

    EXPECT_TRUE(outcome.ok);
    // The lesson file must arrive byte for byte as packed, not decoded and written anew.
    EXPECT_EQ(read(lesson.folders.lesson_file()), new_tree);
    EXPECT_EQ(read(lesson.path("n1.t")), "<p>note</p>");
    EXPECT_FALSE(fs::exists(lesson.folders.scratch_folder()));
    EXPECT_EQ(outcome.progress.back().files_done, 2u);
}

// An archive made elsewhere: its items name their files under another lesson folder.
const std::string theirs = "/home/olga/kestrova/physics7/my_lesson/";

// The archive is described by a function and not by bytes, because the parameters are listed
// before any fixture exists and some archives need the fixture's tree_file.
struct RefusedLesson {
    const char* name;
    std::function<void(ArchiveJobs&, test::ZipMaker&)> make;
};

class RefusedLessonArchive : public ArchiveJobs, public testing::WithParamInterface<RefusedLesson> {};

TEST_P(RefusedLessonArchive, LeavesTheTeachersLessonAsItWas) {
    // A working lesson with its note, so there is something that a half-done unpacking could
    // spoil.
    test::put_file(lesson.folders.lesson_file(),
                   tree_file({folder("rootlesson", {item("n1", "text", lesson.path("n1.t"))})}));
    test::put_file(lesson.path("n1.t"), "<p>моя заметка</p>");
    // Holds the contents as well as the names, so a file replaced under its old name is noticed
    // too.
    const auto before = test::folder_contents(lesson.folders.user_directory);
    const std::string made = (lesson.temp.path() / "made.lesson").string();
    {
        test::ZipMaker maker(made);
        GetParam().make(*this, maker);
        maker.write();
    }
    // Starts after the preparations, so that only what the unpacking logs is counted.
    test::LogCapture log;

    EXPECT_FALSE(load(made));

    EXPECT_EQ(test::folder_contents(lesson.folders.user_directory), before);
    EXPECT_FALSE(fs::exists(lesson.folders.scratch_folder()));
    const auto lines = log.lines();
    // The first line is the fixed heading compared below; the second gives the particular reason,
    // which differs from archive to archive.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "error Ошибка при распаковке урока");
}

INSTANTIATE_TEST_SUITE_P(
    Archives, RefusedLessonArchive,
    testing::Values(
        RefusedLesson{"GarbageLessonFile",
                      [](ArchiveJobs&, test::ZipMaker& zip) {
                          // n1.t is also the name of the teacher's own note, so unpacking the
                          // other files before looking at the lesson file would overwrite it and
                          // fail the comparison.
                          zip.add("my_lesson.m", "это не урок").add("n1.t", "<p>чужая</p>").add("pic.png", "p");
                      }},
        RefusedLesson{"LessonFileHoldingAList",
                      [](ArchiveJobs&, test::ZipMaker& zip) {
                          zip.add("my_lesson.m", *models::encode(models::Value("[1, 2, 3]")));
                      }},
        RefusedLesson{"GarbageBookmarkFile",
                      [](ArchiveJobs& jobs, test::ZipMaker& zip) {
                          // The lesson file here is a good one with an empty root, so only the
                          // bookmark file can be the ground for the refusal.
                          zip.add("my_lesson.m", jobs.tree_file({folder("rootlesson", {})}))
                              .add("my_bookmarks.m", "\x80\x05обрывок");
                      }},
        RefusedLesson{"AnItemsFileMissing",  // as when names were read in the wrong encoding
                      [](ArchiveJobs& jobs, test::ZipMaker& zip) {
                          // The entry's name does not match the name in the item, so the item
                          // would have no file, and the whole lesson is refused instead of coming
                          // in with a gap.
                          zip.add("my_lesson.m", jobs.tree_file({folder(
                                                     "rootlesson", {item("p", "image", theirs + "урок.png")})}))
                              .add("\x93\xe0\xae\xaa.png", "picture");
                      }}),
    [](const testing::TestParamInfo<RefusedLesson>& param_info) { return param_info.param.name; });

TEST_F(ArchiveJobs, OnlyTheLessonFilesAndTheFilesItsItemsNameComeIn) {
    const std::string made = (lesson.temp.path() / "made.lesson").string();
    // An item's file is found by the part of its path below the lesson folder: theirs + "sub/n1.t"
    // matches the entry "sub/n1.t". The resource item points to a page of the program and needs no
    // entry. The last three entries belong to no item and are neither lesson nor bookmark file, so
    // they stay out without making the load fail.
    test::ZipMaker(made)
        .add("my_lesson.m", tree_file({folder("rootlesson", {item("p", "image", theirs + "pic.png"),
                                                             folder("f", {item("n", "text", theirs + "sub/n1.t")}),
                                                             item("r", "resource", "/resources/a/b.html")})}))
        .add("my_bookmarks.m", tree_file({}))
        .add("pic.png", "picture")
        .add("sub/n1.t", "<p>note</p>")
        .add("payload", "never shown")
        .add("deep/dir/x.m", "never shown")
        .add("stray.png", "no item")
        .write();

    EXPECT_TRUE(load(made));

    EXPECT_EQ(test::files_below(lesson.folders.user_directory),
              (std::set<std::string>{"my_lesson.m", "my_bookmarks.m", "pic.png", "sub/n1.t"}));
}

TEST_F(ArchiveJobs, TheKeptDrawingsOfItsItemsComeInAtAnyDepthAndNoOthers) {
    // Drawings by the hex of their item's id: "p" 70, "n" 6e, "r" 72, "gone" 676f6e65.
    const std::string made = (lesson.temp.path() / "made.lesson").string();
    // A drawing comes in when its name is the hex of an id in the tree, even for "r", which has no
    // file of its own, and for "n", which lies inside a folder. A drawing of an unknown id, one
    // with something after ".png" and one outside the drawings folder stay out.
    test::ZipMaker(made)
        .add("my_lesson.m", tree_file({folder("rootlesson", {item("p", "image", theirs + "pic.png"),
                                                             folder("f", {item("n", "text", theirs + "n1.t")}),
                                                             item("r", "resource", "/resources/a/b.html")})}))
        .add("pic.png", "picture")
        .add("n1.t", "<p>note</p>")
        .add("drawings/70.png", "drawing of p")
        .add("drawings/6e.png", "drawing of n")
        .add("drawings/72.png", "drawing of r")
        .add("drawings/676f6e65.png", "no such item")
        .add("drawings/70.png.damaged-20270101-120000", "set aside elsewhere")
        .add("70.png", "not in the drawings folder")
        .write();

    EXPECT_TRUE(load(made));

    EXPECT_EQ(test::files_below(lesson.folders.user_directory),
              (std::set<std::string>{"my_lesson.m", "pic.png", "n1.t", "drawings/70.png", "drawings/6e.png",
                                     "drawings/72.png"}));
    EXPECT_EQ(read(lesson.path("drawings/6e.png")), "drawing of n");
}

TEST_F(ArchiveJobs, AnArchiveFromRussianWindowsFindsItsFiles) {
    // Packed there with the names in CP866 and no UTF-8 mark: "урок/письмо.t".
    const std::string made = (lesson.temp.path() / "made.lesson").string();
    // The item's path has backslashes and a drive letter. What follows my_lesson in it has to be
    // found as "урок/письмо.t" among the archive's names once those are read in the right
    // encoding.
    test::ZipMaker(made)
        .add("my_lesson.m",
             tree_file({folder("rootlesson", {item("n", "text", "C:\\Users\\olga\\kestrova\\physics7\\my_lesson\\урок\\письмо.t")})}))
        .add("\xE3\xE0\xAE\xAA/\xAF\xA8\xE1\xEC\xAC\xAE.t", "<p>письмо</p>")
        .write();

    EXPECT_TRUE(load(made));

    EXPECT_EQ(read(lesson.path("урок/письмо.t")), "<p>письмо</p>");
}

TEST_F(ArchiveJobs, AStartRemovesWhatAnUnpackingKilledHalfwayLeft) {
    // Data that does not deflate, so the unpacking takes a while to write.
    std::string noise(16u << 20, '\0');
    // A fixed seed gives the same bytes in every run.
    std::mt19937_64 random(7);
    // The size is a multiple of eight, so the words fill the whole string and no zero bytes are
    // left at its end.
    for (std::size_t i = 0; i + 8 <= noise.size(); i += 8) {
        const std::uint64_t word = random();
        std::memcpy(noise.data() + i, &word, 8);
    }
    const std::string made = (lesson.temp.path() / "made.lesson").string();
    test::ZipMaker(made)
        .add("my_lesson.m", tree_file({folder("rootlesson", {item("c", "video", lesson.path("clip.webm"))})}))
        .add("clip.webm", noise)
        .write();
    // The other kind of leftover: an archive still in the scratch folder when the program stopped.
    // The clean-up has to remove it as well.
    test::put_file(lesson.folders.scratch_folder() + "/урок.lesson", "the archive on its way in");
    const fs::path program_directory = lesson.folders.program_directory;
    // Looks next to the lesson folder, in the program directory, where an unpacking makes its
    // folder under a name of its own.
    auto scratch_folders = [&] {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(program_directory))
            if (entry.path().filename().string().starts_with(".my_lesson.unpacking-")) found.push_back(entry.path());
        return found;
    };

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so it runs neither the rest of the test nor the destructors
    // of the fixture, whose folders the parent still uses.
    if (child == 0) {
        // Slowed down, so that it is surely killed halfway.
        extract_zip_to_directory(made, lesson.folders.user_directory, [](const archive::ArchiveProgress&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        });
        ::_exit(0);
    }
    // Killed once the scratch folder holds part of the video.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls the disk, since the child has no other way to tell how far it is. After 60 seconds the
    // wait ends anyway and the checks below decide.
    for (bool writing = false; !writing && std::chrono::steady_clock::now() < deadline;) {
        for (const fs::path& folder : scratch_folders()) {
            std::error_code ec;
            writing = writing || fs::file_size(folder / "clip.webm", ec) > 0;
        }
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Tells death by the signal from an ordinary exit; an unpacking that had ended by itself would
    // leave nothing to clean up and prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the unpacking ended before it was killed";
    ASSERT_EQ(scratch_folders().size(), 1u);
    // One still in use by another start of the program stays.
    const fs::path in_use = program_directory / ".my_lesson.unpacking-Ab12Cd";
    fs::create_directories(in_use);
    // The lock is put on the folder itself. It belongs to this opening of the folder, so another
    // opening conflicts with it even in the same process.
    const int lock = ::open(in_use.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);

    remove_scratch_leftovers(lesson.folders);

    // The killed child's folder goes, because the system drops a process's locks when it dies,
    // while the locked one is left alone.
    EXPECT_EQ(scratch_folders(), std::vector<fs::path>{in_use});
    EXPECT_FALSE(fs::exists(lesson.folders.scratch_folder()));
    // The video was being written beside the lesson, so nothing of it may have reached the lesson
    // folder.
    EXPECT_FALSE(fs::exists(lesson.path("clip.webm")));
    ::close(lock);
}

TEST_F(ArchiveJobs, ABadUploadChangesNothingAndIsLogged) {
    test::put_file(lesson.path("my_lesson.m"), "old tree");
    const auto before = test::files_below(lesson.folders.user_directory);
    test::LogCapture log;

    JobOutcome outcome;
    {
        const std::string received = (lesson.temp.path() / "received").string();
        // Begins as a ZIP entry does, so looking at the first four bytes is not enough to refuse
        // it.
        test::put_file(received, "PK\3\4 this is no archive");
        auto job = start_lesson_unpacking(lesson.folders, "урок.lesson", received, loop.poster(), outcome.callbacks());
        ASSERT_TRUE(loop.run_until(outcome.finished));
    }

    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(test::files_below(lesson.folders.user_directory), before);
    EXPECT_EQ(read(lesson.path("my_lesson.m")), "old tree");
    EXPECT_FALSE(fs::exists(lesson.folders.scratch_folder()));
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "error Ошибка при распаковке урока");
}

TEST_F(ArchiveJobs, AReceivedArchiveThatCannotBeTakenFailsAndChangesNothing) {
    test::put_file(lesson.path("my_lesson.m"), "old tree");
    test::LogCapture log;

    JobOutcome outcome;
    {
        // Nothing was ever put at this path, so the job fails at its first step, yet it must still
        // report its end through the loop.
        auto job = start_lesson_unpacking(lesson.folders, "урок.lesson", lesson.temp.path() / "gone", loop.poster(),
                                          outcome.callbacks());
        ASSERT_TRUE(loop.run_until(outcome.finished));
    }

    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(read(lesson.path("my_lesson.m")), "old tree");
    EXPECT_FALSE(fs::exists(lesson.folders.scratch_folder()));
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "error Ошибка при распаковке урока");
}

TEST_F(ArchiveJobs, AFailedPackingIsLoggedAsAWarning) {
    test::put_file(lesson.path("my_lesson.m"), "tree");
    fs::remove_all(lesson.folders.scratch_folder());  // the archive's folder is missing
    test::LogCapture log;

    JobOutcome outcome;
    {
        auto job = start_lesson_packing(lesson.folders, loop.poster(), outcome.callbacks());
        ASSERT_TRUE(loop.run_until(outcome.finished));
    }

    EXPECT_FALSE(outcome.ok);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    // A failed save costs the teacher no lesson, and it is logged as a warning where a failed load
    // is an error.
    EXPECT_EQ(lines[0], "warning Ошибка упаковки");
}

struct NameCase {
    const char* upload;
    const char* stored;
};

class ReceivedArchiveName : public testing::TestWithParam<NameCase> {};

TEST_P(ReceivedArchiveName, KeepsOnlyTheLastPart) {
    EXPECT_EQ(received_archive_name(GetParam().upload), GetParam().stored);
}

// Both slashes and backslashes part a name. Where the last part is empty or only dots, as in
// "dir/" and "..", the default name is used, so there is always a usable file name.
INSTANTIATE_TEST_SUITE_P(Names, ReceivedArchiveName,
                         testing::Values(NameCase{"мой_урок.lesson", "мой_урок.lesson"},
                                         NameCase{"../../etc/x.lesson", "x.lesson"},
                                         NameCase{"C:\\fakepath\\a.lesson", "a.lesson"},
                                         NameCase{"dir/", "урок.lesson"}, NameCase{"..", "урок.lesson"},
                                         NameCase{"", "урок.lesson"}));

}  // namespace
}  // namespace kestrova::lesson
