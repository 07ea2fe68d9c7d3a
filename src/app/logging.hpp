#pragma once
// Where the program's log goes: standard error until the log file of this start is
// open, then that file alone.
#include <chrono>
#include <cstddef>
#include <ctime>
#include <optional>
#include <string>

namespace kestrova::app {

// Standard error, at DEBUG and above, in the log's line format.
void log_to_stderr();

// "logs_YYYY_MM_DD_HH_MM_SS.log" for that local time.
std::string log_file_name(const std::tm& local_time);

// The log files of this many starts are kept, this one's included.
inline constexpr std::size_t kept_logs = 20;

// Removes log files of logs_directory beyond the newest `kept`; other files stay.
void remove_old_logs(const std::string& logs_directory, std::size_t kept);

// Makes logs_directory when missing and replaces every log destination with the file
// named for local time now there; the logs of older starts beyond kept_logs go. Lines
// are flushed as they are written, so an abrupt end loses none; a second start within
// the same second appends to the same file.
// The file's path, or nothing (logged on standard error) when it cannot be opened.
std::optional<std::string> log_to_file(const std::string& logs_directory,
                                       std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace kestrova::app
