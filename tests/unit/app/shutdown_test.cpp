/*
 * Prepares a real program state in temporary folders, shuts it down, and checks the lesson file on
 * disk and the messages logged. Two tests make the save fail, once through the target folder and
 * once through a file size limit, and require that the earlier file stays as it was. Those two
 * call shutdown twice, because the first call writes the file that the second must not damage.
 */
#include "app/file_size_signal.hpp"
#include "app/shutdown.hpp"
#include "app/start_state.hpp"
#include "lesson/my_lesson.hpp"
#include "models/whole_file.hpp"

#include "log_capture.hpp"
#include "program_folder.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kestrova;
namespace fs = std::filesystem;

namespace {

// A program state after a first start with the default product. The constructor throws if there is
// none, so the tests use state without checking it.
struct Started {
    test::HomeFolder home;
    test::ProgramFolder program;
    std::optional<state::ProgramState> state;
    Started() {
        program.write_product({});
        state = app::prepare_app_state(home.home_dir(), program.path());
        if (!state) throw std::runtime_error("состояние не подготовлено");
    }
    [[nodiscard]] std::string lesson_file() const { return state->run.user_directory + "/my_lesson.m"; }
};

}  // namespace

TEST(Shutdown, SavesTheLessonTreeAlsoWhenUnchanged) {
    Started started;
    test::LogCapture log;
    app::shutdown(*started.state);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"info Выключение"});

    // Loaded into a new object, so the comparison is with what the file holds and not with the
    // state in memory.
    models::BaseData reloaded;
    ASSERT_TRUE(reloaded.load(started.lesson_file()));
    ASSERT_EQ(reloaded.data->size(), 1u);
    EXPECT_EQ(reloaded.data->front(), lesson::my_lesson());
}

TEST(Shutdown, SavesWhatTheUserBuilt) {
    Started started;
    auto& root = started.state->documents.lesson.data->front().mapping();
    root.find("children")->list().push_back(test::tree_node("kabuv1seda", "Новая папка"));
    // The current id is set to the new node as well, since it has to come back from the file along
    // with the tree.
    started.state->documents.lesson.cur_id = "kabuv1seda";
    app::shutdown(*started.state);

    models::BaseData reloaded;
    ASSERT_TRUE(reloaded.load(started.lesson_file()));
    EXPECT_EQ(*reloaded.data, *started.state->documents.lesson.data);
    EXPECT_EQ(reloaded.cur_id, models::Value("kabuv1seda"));
}

TEST(Shutdown, AFailedSaveIsLoggedAndLeavesTheOldFile) {
    Started started;
    app::shutdown(*started.state);
    // Taken now because lesson_file() follows user_directory, which is changed below.
    const std::string saved = started.lesson_file();
    const auto before = fs::last_write_time(saved);
    // A folder where the temporary file would go: the save cannot finish.
    started.state->run.user_directory += "/missing";

    test::LogCapture log;
    EXPECT_NO_THROW(app::shutdown(*started.state));
    const auto lines = log.lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), "info Выключение");
    EXPECT_NE(lines[1].find("my_lesson.m"), std::string::npos) << lines[1];
    EXPECT_EQ(fs::last_write_time(saved), before);
}

// The limit applies to the whole process, so the save runs in a child: killed by
// SIGXFSZ it would end by a signal instead of its own exit status.
TEST(Shutdown, AFileSizeLimitFailsTheSaveWithoutEndingTheProcess) {
    Started started;
    app::shutdown(*started.state);
    const std::string saved = started.lesson_file();
    const std::string before = *models::read_whole_file(saved);
    // 4096 characters make the new file larger than the 1024 bytes allowed below, so the write
    // must run into the limit.
    started.state->documents.lesson.data->front().mapping().set("label", std::string(4096, 'x'));

    const pid_t pid = ::fork();
    // The child leaves through _exit on both paths, so it does not run the destructors of its copy
    // of started or go on with the remaining tests.
    if (pid == 0) {
        // Has to come before the save: by default SIGXFSZ ends the process, whereas with the
        // signal ignored the write fails with EFBIG.
        app::ignore_file_size_signal();
        rlimit small{};
        ::getrlimit(RLIMIT_FSIZE, &small);
        // Lowers the soft limit alone; the hard limit read above is passed back unchanged.
        small.rlim_cur = 1024;
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0) ::_exit(3);
        test::LogCapture log;
        app::shutdown(*started.state);
        const auto lines = log.lines();
        // Expects three lines, the last of which contains the system's text for EFBIG.
        const bool reason_told = lines.size() == 3 && lines[2].find(std::strerror(EFBIG)) != std::string::npos;
        ::_exit(reason_told ? 0 : 4);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: no limit set, 4: the reason was not logged";
    EXPECT_EQ(*models::read_whole_file(saved), before);
    std::vector<std::string> left;
    // The lesson file must be the only entry, so the failed save may not leave a partly written
    // file beside it.
    for (const auto& entry : fs::directory_iterator(started.state->run.user_directory))
        left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"my_lesson.m"});
}
