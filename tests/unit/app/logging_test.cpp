/*
 * These tests aim spdlog's default logger at a temporary folder or at standard error, log through
 * the ordinary spdlog calls, then read the file or the captured output back and check its lines.
 * The fixture remembers the logger in force before the test, so a test may replace the default
 * freely. Besides the line format they cover the file's name, failures written as two lines,
 * repeats folded into a count and the removal of older logs. Where standard error is captured,
 * log_to_stderr has been called earlier.
 */
#include "app/log_failure.hpp"
#include "app/logging.hpp"
#include "app/start_state.hpp"
#include "models/whole_file.hpp"

#include "program_folder.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <regex>
#include <stdexcept>

using namespace kestrova;
using kestrova::test::TempDir;
namespace fs = std::filesystem;

namespace {

// Puts the test binary's own default logger back after each test.
class LogFile : public testing::Test {
protected:
    void TearDown() override { spdlog::set_default_logger(previous_); }

    // Opens the file anew on each call, so it shows what has reached the file by then; a file that
    // cannot be opened gives an empty list.
    static std::vector<std::string> lines_of(const std::string& path) {
        std::vector<std::string> out;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

    // std::tm counts years from 1900 and months from 0, so May 2024 is stored as 124 and 4. A
    // tm_isdst of -1 leaves it to mktime to find out whether daylight saving time applies on that
    // date.
    static std::chrono::system_clock::time_point local_time(int year, int month, int day, int h, int m, int s) {
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = h;
        tm.tm_min = m;
        tm.tm_sec = s;
        tm.tm_isdst = -1;
        return std::chrono::system_clock::from_time_t(std::mktime(&tm));
    }

    TempDir dir_;
    // Two levels below the temporary folder, so log_to_file has parents to create. It is built
    // from dir_, which therefore has to be declared first.
    std::string logs_ = dir_.file("program/logs");

private:
    // Read while the fixture is being constructed, before the test body can install another
    // logger.
    std::shared_ptr<spdlog::logger> previous_ = spdlog::default_logger();
};

// Group 1 is the level and group 2 the message. The stamp carries milliseconds and an offset from
// UTC, as in 2024-05-20T14:03:12.000+03:00.
const std::regex line_format(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d (DEBUG|INFO|WARNING|ERROR) (.*)$)");

}  // namespace

TEST_F(LogFile, IsNamedForTheLocalTimeOfTheStartAndMadeWithItsFolder) {
    // Shows that the folder found later was made by log_to_file and not by the fixture.
    ASSERT_FALSE(fs::exists(logs_));
    auto path = app::log_to_file(logs_, local_time(2024, 5, 20, 14, 3, 12));
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, logs_ + "/logs_2024_05_20_14_03_12.log");
    EXPECT_TRUE(fs::is_regular_file(*path));
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(logs_)) files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"logs_2024_05_20_14_03_12.log"});
}

TEST_F(LogFile, EveryLevelFromDebugUpIsOneLineFlushedAtOnce) {
    auto path = app::log_to_file(logs_);
    ASSERT_TRUE(path);
    const std::vector<std::pair<spdlog::level::level_enum, std::string>> levels = {{spdlog::level::debug, "DEBUG"},
                                                                                   {spdlog::level::info, "INFO"},
                                                                                   {spdlog::level::warn, "WARNING"},
                                                                                   {spdlog::level::err, "ERROR"}};
    // Trace lies below debug and must leave no line; if it did, the count at the end would be five
    // instead of four.
    spdlog::trace("не пишется");
    for (const auto& [level, name] : levels) {
        spdlog::log(level, "Сообщение уровня {}", name);
        // Read back without any flush or close: a crash now would lose nothing.
        const auto lines = lines_of(*path);
        ASSERT_FALSE(lines.empty());
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines.back(), match, line_format)) << lines.back();
        EXPECT_EQ(match[1], name);
        EXPECT_EQ(match[2], "Сообщение уровня " + name);
    }
    EXPECT_EQ(lines_of(*path).size(), levels.size());
}

TEST_F(LogFile, TimeStampIsTheMessagesLocalTime) {
    auto path = app::log_to_file(logs_);
    ASSERT_TRUE(path);
    // The logger reads the precise clock; time() reads the kernel's coarse one, which can still
    // show the previous second when the precise clock has passed into the next.
    const auto seconds_now = [] { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); };
    // The message is logged between two clock readings, so its stamp in whole seconds must lie
    // between them, both ends included.
    const std::time_t before = seconds_now();
    spdlog::info("Время");
    const std::time_t after = seconds_now();
    const auto lines = lines_of(*path);
    ASSERT_EQ(lines.size(), 1u);
    std::tm tm{};
    // get_time stops after the seconds; the milliseconds and the offset stay unread, and mktime
    // takes the fields as local time.
    std::istringstream in(lines[0]);
    in >> std::get_time(&tm, "%Y-%m-%dT%H:%M:%S");
    ASSERT_FALSE(in.fail()) << lines[0];
    tm.tm_isdst = -1;
    const std::time_t stamped = std::mktime(&tm);
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, after);
}

TEST_F(LogFile, ReplacesEveryEarlierDestination) {
    // Gives the logger an earlier destination, so that the single sink found below proves it was
    // replaced and not added to.
    app::log_to_stderr();
    auto path = app::log_to_file(logs_);
    ASSERT_TRUE(path);
    EXPECT_EQ(spdlog::default_logger()->sinks().size(), 1u);
    testing::internal::CaptureStderr();
    spdlog::warn("Только в файл");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(lines_of(*path).size(), 1u);
}

TEST_F(LogFile, BeforeTheFileMessagesGoToStandardErrorInTheSameFormat) {
    app::log_to_stderr();
    testing::internal::CaptureStderr();
    spdlog::error("Данные приложения повреждены");
    const std::string err = testing::internal::GetCapturedStderr();
    std::smatch match;
    // The dot in line_format does not match a line break, so the text is cut at the first one
    // before matching.
    const std::string line = err.substr(0, err.find('\n'));
    ASSERT_TRUE(std::regex_match(line, match, line_format)) << err;
    EXPECT_EQ(match[1], "ERROR");
    EXPECT_EQ(match[2], "Данные приложения повреждены");
}

TEST_F(LogFile, ASecondStartWithinTheSameSecondAppends) {
    const auto when = local_time(2025, 1, 2, 3, 4, 5);
    auto first = app::log_to_file(logs_, when);
    ASSERT_TRUE(first);
    spdlog::info("первый запуск");
    auto second = app::log_to_file(logs_, when);
    // Both starts are given the same time and so get the same path; the second must keep the line
    // the first one wrote.
    ASSERT_EQ(second, first);
    spdlog::info("второй запуск");
    const auto lines = lines_of(*first);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("первый запуск"), std::string::npos);
    EXPECT_NE(lines[1].find("второй запуск"), std::string::npos);
}

TEST_F(LogFile, AFolderThatCannotBeMadeKeepsStandardError) {
    // A regular file now has the name of the parent folder, so no logs folder can be created
    // beneath it.
    ASSERT_TRUE(models::write_whole_file(dir_.file("program"), "a file where the folder should be").ok());
    app::log_to_stderr();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(app::log_to_file(logs_));
    spdlog::info("дальше");
    const std::string err = testing::internal::GetCapturedStderr();
    // Two things are expected on standard error: the report that the folder could not be made, and
    // the message logged after it, which shows that the earlier logger is still in use.
    EXPECT_NE(err.find("ERROR Не удалось создать папку " + logs_), std::string::npos) << err;
    EXPECT_NE(err.find("INFO дальше"), std::string::npos) << err;
}

TEST_F(LogFile, AFailureIsItsMessageLineThenItsOwnText) {
    auto path = app::log_to_file(logs_);
    ASSERT_TRUE(path);
    // fail throws, and text is what the second logged line must then say. The cases are an
    // exception with a message, a thrown value that is not a std::exception, and an exception
    // whose message is empty.
    struct Case {
        std::function<void()> fail;
        std::string text;
    };
    const std::vector<Case> cases = {
        {[] { throw std::runtime_error("нет места на диске"); }, "нет места на диске"},
        {[] { throw 42; }, "неизвестная ошибка"},
        {[] { throw std::runtime_error(""); }, "ошибка без описания"},
    };
    // The file grows by two lines a case, to 2, 4 and 6, so the last two lines belong to the case
    // just run.
    std::size_t expected_lines = 0;
    for (const auto& c : cases) {
        try {
            c.fail();
        } catch (...) {
            // It is handed only the heading, so it has to be called inside the handler, while the
            // exception is still the current one.
            app::log_current_failure("Ошибка сохранения урока");
        }
        expected_lines += 2;
        const auto lines = lines_of(*path);
        ASSERT_EQ(lines.size(), expected_lines);
        std::smatch message, failure;
        ASSERT_TRUE(std::regex_match(lines[expected_lines - 2], message, line_format));
        ASSERT_TRUE(std::regex_match(lines[expected_lines - 1], failure, line_format));
        EXPECT_EQ(message[1], "ERROR");
        EXPECT_EQ(message[2], "Ошибка сохранения урока");
        EXPECT_EQ(failure[1], "ERROR");
        EXPECT_EQ(failure[2], c.text);
    }
    // The level given here applies to both lines, the heading and the failure's text.
    app::log_failure("Ошибка загрузки", "файл повреждён", spdlog::level::warn);
    const auto lines = lines_of(*path);
    EXPECT_NE(lines[lines.size() - 2].find(" WARNING Ошибка загрузки"), std::string::npos);
    EXPECT_NE(lines.back().find(" WARNING файл повреждён"), std::string::npos);
}

TEST_F(LogFile, FirstStartMakesTheLogFolderOnlyWithTheLogFile) {
    test::HomeFolder home;
    test::ProgramFolder program;
    program.write_product({.short_name = "physics7"});
    auto state = app::prepare_app_state(home.home_dir(), program.path());
    ASSERT_TRUE(state);
    // Preparing the state makes the user's folder but not the one for logs, which appears only
    // once log_to_file is called.
    EXPECT_TRUE(fs::is_directory(state->run.user_directory));
    EXPECT_FALSE(fs::exists(state->run.logs_directory));

    auto path = app::log_to_file(state->run.logs_directory, local_time(2024, 5, 20, 14, 3, 12));
    ASSERT_TRUE(path);
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(home.home_dir()))
        entries.push_back(fs::relative(entry.path(), home.home_dir()).string());
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"physics7", "physics7/logs",
                                                 "physics7/logs/logs_2024_05_20_14_03_12.log", "physics7/my_lesson"}));
}

TEST_F(LogFile, AWarningRepeatedWithinASecondIsWrittenOnceWithItsCount) {
    auto path = app::log_to_file(logs_);
    ASSERT_TRUE(path);
    // A failure in a loop: two lines again and again, with other messages between.
    for (int i = 0; i < 1000; ++i) {
        spdlog::warn("Ошибка сериализации:");
        spdlog::error("нет ответа");
        if (i % 100 == 0) spdlog::info("Сведения {}", i);
    }
    spdlog::warn("Другое");
    // Repeats still being held back are written when the logger goes away; reading the file before
    // that could miss part of the count.
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("after"));  // the file's logger ends here
    std::vector<std::string> messages;
    for (const auto& line : lines_of(*path)) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, line_format)) << line;
        messages.push_back(std::string(match[1]) + " " + std::string(match[2]));
    }
    // Unless the loop took a second, each repeated message is there twice: once as it
    // came and once with its count; infos are never folded.
    const auto count = [&](const std::string& text) { return std::count(messages.begin(), messages.end(), text); };
    // The loop logs ten infos, for i = 0, 100 and so on to 900, with different texts, so this one
    // must be there exactly once.
    EXPECT_EQ(count("INFO Сведения 500"), 1);
    EXPECT_EQ(count("WARNING Другое"), 1);
    EXPECT_GE(count("WARNING Ошибка сериализации:"), 1);
    // When the loop stays within one second there are 15 lines: ten infos, the one other warning,
    // and two repeated messages written twice. The limit leaves room for a slower run while still
    // failing if repeats are not folded.
    EXPECT_LT(messages.size(), 40u) << "lines written: " << messages.size();
    // A plain line counts as one and a counted line adds its number, so one plain line and a count
    // of 999 make 1000. The sum holds however many seconds the loop takes.
    int warnings = 0;
    for (const auto& message : messages) {
        if (message == "WARNING Ошибка сериализации:") ++warnings;
        const std::string counted = "WARNING Ошибка сериализации: (повторов за секунду: ";
        // stoi reads the digits after the prefix and stops at the first character that is not one.
        if (message.starts_with(counted)) warnings += std::stoi(message.substr(counted.size()));
    }
    EXPECT_EQ(warnings, 1000) << "every repeat counted";
}

TEST_F(LogFile, OnlyTheLogsOfTheLastTwentyStartsAreKept) {
    fs::create_directories(logs_);
    std::vector<std::string> older;
    for (int day = 1; day <= 25; ++day) {
        char name[64];
        // Two digits for the day make the order of the names the order of the dates, which the
        // expected list below relies on.
        std::snprintf(name, sizeof name, "logs_2024_01_%02d_10_00_00.log", day);
        older.push_back(name);
        ASSERT_TRUE(models::write_whole_file(logs_ + "/" + name, "x").ok());
    }
    // Neither name has the form of a dated log, though logs_copy.log shares its beginning and
    // ending; both must survive and not count towards the twenty.
    for (const char* other : {"notes.txt", "logs_copy.log"})
        ASSERT_TRUE(models::write_whole_file(logs_ + "/" + other, "x").ok());
    ASSERT_TRUE(app::log_to_file(logs_, local_time(2024, 2, 1, 9, 0, 0)));
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(logs_)) files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    // The new log is one of the twenty, so 19 of the 25 older ones remain, days 07 to 25, and days
    // 01 to 06 are deleted.
    std::vector<std::string> expected(older.end() - 19, older.end());
    expected.insert(expected.end(), {"logs_2024_02_01_09_00_00.log", "logs_copy.log", "notes.txt"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);
}
