/*
 * Builds the formatter that gives the log its line layout. A custom pattern flag puts in this
 * program's level names, which come from a single switch, so the pattern and other callers share
 * the same spelling.
 */
#include "app/log_format.hpp"

#include <spdlog/pattern_formatter.h>

namespace kestrova::app {

namespace {

// spdlog's own names are "info", "warning", "error"; the logs show these instead.
class LevelNameFlag final : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& message, const std::tm&, spdlog::memory_buf_t& dest) override {
        const std::string_view name = log_level_name(message.level);
        dest.append(name.data(), name.data() + name.size());
    }
    // spdlog clones a formatter together with its custom flags, so a copy must carry this one too.
    [[nodiscard]] std::unique_ptr<custom_flag_formatter> clone() const override {
        return std::make_unique<LevelNameFlag>();
    }
};

}  // namespace

std::string_view log_level_name(spdlog::level::level_enum level) {
    switch (level) {
        case spdlog::level::trace:
            return "TRACE";
        case spdlog::level::debug:
            return "DEBUG";
        case spdlog::level::info:
            return "INFO";
        case spdlog::level::warn:
            return "WARNING";
        case spdlog::level::err:
            return "ERROR";
        case spdlog::level::critical:
            return "CRITICAL";
        // Reached by values that are no message level, such as off.
        default:
            return "";
    }
}

std::unique_ptr<spdlog::formatter> make_log_formatter() {
    auto formatter = std::make_unique<spdlog::pattern_formatter>();
    // The flag is registered before the pattern is set, because set_pattern compiles the pattern
    // with the flags known by then; a warning "x" ends in "WARNING x".
    formatter->add_flag<LevelNameFlag>('*').set_pattern("%Y-%m-%dT%H:%M:%S.%e%z %* %v");
    return formatter;
}

}  // namespace kestrova::app
