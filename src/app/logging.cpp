/*
 * Sends the default logger's output first to standard error and later to a file named for the
 * start time. Both destinations go through the same setup, which wraps them in the repeat-folding
 * sink. The old logger is replaced only once the new file is open, so failures on the way are
 * still logged at the former destination.
 */
#include "app/logging.hpp"

#include "app/folders.hpp"
#include "app/log_failure.hpp"
#include "app/log_format.hpp"
#include "app/repeat_folding_sink.hpp"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace kestrova::app {

namespace {

// The formatter is set on the target itself, since the folding sink only forwards messages and the
// target does the formatting.
void use_default_logger(std::shared_ptr<spdlog::sinks::sink> target) {
    target->set_formatter(make_log_formatter());
    auto logger = std::make_shared<spdlog::logger>("kestrova", std::make_shared<RepeatFoldingSink>(std::move(target)));
    logger->set_level(spdlog::level::debug);
    // Trace is the lowest level, so whatever passes the level filter is flushed at once.
    logger->flush_on(spdlog::level::trace);
    spdlog::set_default_logger(std::move(logger));
}

// Compares only length, prefix and suffix: "logs_" plus 19 characters of time plus ".log" makes
// 28. The characters between are not checked.
bool is_log_file_name(const std::string& name) {
    return name.size() == log_file_name(std::tm{}).size() && name.starts_with("logs_") && name.ends_with(".log");
}

}  // namespace

void remove_old_logs(const std::string& logs_directory, std::size_t kept) {
    namespace fs = std::filesystem;
    std::vector<fs::path> logs;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(logs_directory, error))
        if (entry.is_regular_file(error) && is_log_file_name(entry.path().filename().string()))
            logs.push_back(entry.path());
    if (logs.size() <= kept) return;
    // The names hold the start time with fixed-width fields: by name is by age.
    std::sort(logs.begin(), logs.end());
    // Written as a sum because the sizes are unsigned; with 23 logs and 20 kept, indexes 0 to 2
    // are removed.
    for (std::size_t i = 0; i + kept < logs.size(); ++i) {
        // remove also returns false for a file already gone, which sets no error and needs no
        // warning.
        if (!fs::remove(logs[i], error) && error)
            spdlog::warn("Не удалось удалить старый журнал {}: {}", logs[i].string(), error.message());
    }
}

void log_to_stderr() { use_default_logger(std::make_shared<spdlog::sinks::stderr_sink_mt>()); }

std::string log_file_name(const std::tm& local_time) {
    std::array<char, 64> name{};
    const std::size_t length = std::strftime(name.data(), name.size(), "logs_%Y_%m_%d_%H_%M_%S.log", &local_time);
    return std::string(name.data(), length);
}

std::optional<std::string> log_to_file(const std::string& logs_directory, std::chrono::system_clock::time_point now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local_time{};
    ::localtime_r(&seconds, &local_time);
    const std::string path = logs_directory + "/" + log_file_name(local_time);
    if (!make_folder(logs_directory)) return std::nullopt;
    try {
        // The false means append, not truncate.
        use_default_logger(std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, false));
    } catch (const std::exception& e) {
        log_failure("Не удалось открыть файл журнала " + path, e.what());
        return std::nullopt;
    }
    // Runs after the new file exists, so that file counts among those kept.
    remove_old_logs(logs_directory, kept_logs);
    return path;
}

}  // namespace kestrova::app
