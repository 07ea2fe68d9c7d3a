#include "app/shutdown.hpp"
#include "app/start_state.hpp"
#include "lesson/my_lesson.hpp"

#include "log_capture.hpp"
#include "program_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using namespace kestrova;
namespace fs = std::filesystem;

namespace {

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

    models::BaseData reloaded;
    ASSERT_TRUE(reloaded.load(started.lesson_file()));
    ASSERT_EQ(reloaded.data->size(), 1u);
    EXPECT_EQ(reloaded.data->front(), lesson::my_lesson());
}

TEST(Shutdown, SavesWhatTheUserBuilt) {
    Started started;
    auto& root = started.state->documents.lesson.data->front().mapping();
    root.find("children")->list().push_back(test::tree_node("kabuv1seda", "Новая папка"));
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
