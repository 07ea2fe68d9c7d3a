// The user's lesson and bookmarks across a start and a stop that never builds the
// page: what was there stays, what is damaged is kept aside, what an interrupted
// write left goes.
#include "app/shutdown.hpp"
#include "app/start_state.hpp"
#include "lesson/my_lesson.hpp"
#include "models/whole_file.hpp"

#include "log_capture.hpp"
#include "program_folder.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using namespace kestrova;
namespace fs = std::filesystem;

namespace {

// A program that has been used before: one product in the catalogue and a user folder that already
// exists, so that a test can place files there ahead of the start.
struct Installed {
    test::HomeFolder home;
    test::ProgramFolder program;
    std::string user_directory;
    Installed() {
        program.write_product({});
        // Spelt out here because no state exists yet. It has to match the user_directory that the
        // start derives from the short name physics7.
        user_directory = home.home_dir() + "/physics7/my_lesson";
        fs::create_directories(user_directory);
    }
    [[nodiscard]] std::string lesson_file() const { return user_directory + "/my_lesson.m"; }
    [[nodiscard]] std::string bookmarks_file() const { return user_directory + "/my_bookmarks.m"; }

    // The start as far as the server, then the stop, with no page in between.
    void start_and_stop() const {
        auto state = app::prepare_app_state(home.home_dir(), program.path());
        // A failing ASSERT returns from this helper only, and the calling test carries on.
        ASSERT_TRUE(state);
        // Reading comes before the stop, so that the shutdown works on documents filled from the
        // user's files.
        app::read_user_files(*state);
        app::shutdown(*state);
    }
    [[nodiscard]] std::vector<std::string> user_files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(user_directory)) names.push_back(entry.path().filename());
        // Directory order is not fixed, and the tests compare against literal lists.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Differs from a fresh lesson in two ways, an extra folder and a current node that points to it,
// so a start that fell back to the default would be noticed.
models::BaseData lesson_with_a_folder() {
    models::BaseData lesson;
    models::Value root = lesson::my_lesson();
    root.mapping().find("children")->list().push_back(test::tree_node("kabuv1seda", "Новая папка"));
    lesson.data->push_back(std::move(root));
    lesson.cur_id = "kabuv1seda";
    return lesson;
}

models::BaseData one_bookmark() {
    models::BaseData bookmarks;
    // The null type and parent are there on purpose: they have to come back as null after a save
    // and a read.
    bookmarks.data->push_back(models::Value(models::Mapping{
        {"id", "r1"}, {"label", "Скорость"}, {"url", "/resources/r1.html"}, {"type", nullptr}, {"parent", nullptr}}));
    return bookmarks;
}

}  // namespace

TEST(UserFiles, AStopBeforeAnyPageLeavesTheLessonAsItWasByteForByte) {
    Installed installed;
    ASSERT_TRUE(lesson_with_a_folder().save(installed.lesson_file()));
    ASSERT_TRUE(one_bookmark().save(installed.bookmarks_file()));
    // The bytes are read back from disk before the start, so the later comparison is with the
    // saved form and not with the documents in memory.
    const std::string lesson = *models::read_whole_file(installed.lesson_file());
    const std::string bookmarks = *models::read_whole_file(installed.bookmarks_file());

    test::LogCapture log;
    installed.start_and_stop();
    EXPECT_EQ(*models::read_whole_file(installed.lesson_file()), lesson);
    EXPECT_EQ(*models::read_whole_file(installed.bookmarks_file()), bookmarks);
    // The exact list also rules out a leftover temporary file or a copy set aside.
    EXPECT_EQ(installed.user_files(), (std::vector<std::string>{"my_bookmarks.m", "my_lesson.m"}));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"info Выключение"});
}

TEST(UserFiles, TheStartReadsBothFilesIntoTheirDocuments) {
    Installed installed;
    ASSERT_TRUE(lesson_with_a_folder().save(installed.lesson_file()));
    ASSERT_TRUE(one_bookmark().save(installed.bookmarks_file()));
    auto state = app::prepare_app_state(installed.home.home_dir(), installed.program.path());
    ASSERT_TRUE(state);
    app::read_user_files(*state);
    // Compares the contents of two separately built lists, hence the dereference on both sides.
    EXPECT_EQ(*state->documents.lesson.data, *lesson_with_a_folder().data);
    EXPECT_EQ(state->documents.lesson.cur_id, models::Value("kabuv1seda"));
    EXPECT_EQ(*state->documents.bookmarks.data, *one_bookmark().data);
    EXPECT_TRUE(state->flags.set_aside_files.empty());
}

// Each case damages one file, then runs a start and a stop. The damaged file must survive under a
// new name, with the user and the log both told about it.
TEST(UserFiles, ADamagedFileIsKeptAsideBeforeAnythingSavesOverIt) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> damage;
    };
    // In order: bytes that are no readable stream, a readable stream that holds a text where a
    // list belongs, a FIFO in place of the file, and an empty file.
    const std::vector<Case> cases = {
        {"my_lesson.m",
         [](const std::string& path) { ASSERT_TRUE(models::write_whole_file(path, "\x80\x04oops").ok()); }},
        {"my_lesson.m",
         [](const std::string& path) { ASSERT_TRUE(models::write_stream_file(path, models::Value("[1]")).ok()); }},
        {"my_lesson.m", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
        {"my_bookmarks.m", [](const std::string& path) { ASSERT_TRUE(models::write_whole_file(path, "").ok()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Installed installed;
        const std::string path = installed.user_directory + "/" + c.name;
        c.damage(path);
        // Opening a FIFO that has no writer would block the test, so the bytes are taken only from
        // a regular file.
        const bool regular = fs::is_regular_file(path);
        const std::string bytes = regular ? *models::read_whole_file(path) : std::string();

        auto state = app::prepare_app_state(installed.home.home_dir(), installed.program.path());
        ASSERT_TRUE(state);
        // Begins after prepare_app_state, so the lines come from reading the user files and from
        // the stop.
        test::LogCapture log;
        app::read_user_files(*state);
        app::shutdown(*state);

        std::vector<std::string> asides;
        // The part after ".damaged-" is not known in advance, so the file is found by the
        // beginning of its name.
        for (const std::string& name : installed.user_files())
            if (name.starts_with(std::string(c.name) + ".damaged-")) asides.push_back(name);
        ASSERT_EQ(asides.size(), 1u);
        const std::string aside = installed.user_directory + "/" + asides.front();
        // The same bytes, or still a FIFO: the damaged entry was moved as it is, not rewritten.
        if (regular) EXPECT_EQ(*models::read_whole_file(aside), bytes);
        else EXPECT_TRUE(fs::is_fifo(aside));

        const auto lines = log.lines();
        // One line has to name both the old path and the new one, so that a reader of the log can
        // find the file.
        const auto warning = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.starts_with("warning Файл " + path) && line.find(aside) != std::string::npos;
        });
        EXPECT_NE(warning, lines.end()) << testing::PrintToString(lines);
        // The message for the user carries bare file names, while the log line above has full
        // paths.
        EXPECT_EQ(state->flags.set_aside_files,
                  std::vector<std::string>{"Файл «" + std::string(c.name) + "» повреждён и сохранён как «" +
                                           asides.front() + "»"});
        // The stop saved a fresh lesson, not over the damaged one.
        EXPECT_EQ(state->documents.lesson.data->front(), lesson::my_lesson());
    }
}

// A child saves the lesson over and over and is killed mid-write; the next start
// removes the temporary file and finds a whole lesson.
TEST(UserFiles, AKillDuringAStreamOfSavesLeavesNoTemporaryFileAfterTheNextStart) {
    Installed installed;
    models::BaseData lesson = lesson_with_a_folder();
    // Big enough that a write takes a while, so the kill lands inside one.
    lesson.data->front().mapping().set("label", std::string(8 << 20, 'x'));
    // One complete save before the fork means that a whole lesson exists however early the kill
    // comes.
    ASSERT_TRUE(lesson.save(installed.lesson_file()));

    const pid_t pid = ::fork();
    if (pid == 0) {
        // The loop has no way out, so the child can end only by a signal from the parent.
        for (;;) lesson.save(installed.lesson_file());
    }
    const auto temporary_present = [&] {
        for (const std::string& name : installed.user_files())
            if (name.starts_with("my_lesson.m.tmp-")) return true;
        return false;
    };
    // Stopped while a temporary file is there, the child is killed inside a write.
    for (;;) {
        // With WNOHANG the call returns 0 while the child is alive. Anything else means that it
        // ended early, and without this check the loop could wait forever.
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the saving child ended";
        // A first look while the child runs is only a hint, since the file may be gone again
        // before the stop takes effect.
        if (!temporary_present()) continue;
        ::kill(pid, SIGSTOP);
        ::waitpid(pid, &status, WUNTRACED);
        // The child is now halted, so what is seen here cannot change. If the write finished in
        // the meantime, the child goes on and the search starts again.
        if (temporary_present()) break;
        ::kill(pid, SIGCONT);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // The file outlived the child, so its absence below is the work of the next start.
    ASSERT_TRUE(temporary_present());

    auto state = app::prepare_app_state(installed.home.home_dir(), installed.program.path());
    ASSERT_TRUE(state);
    app::read_user_files(*state);
    EXPECT_EQ(installed.user_files(), std::vector<std::string>{"my_lesson.m"});
    // The child saves the same content each time, so the file must equal this lesson whether or
    // not the last write was completed.
    EXPECT_EQ(*state->documents.lesson.data, *lesson.data);
}
