#pragma once
// A log destination that keeps a failure repeated in a loop from filling the disk:
// a warning or error written less than a second ago is not written again but
// counted, and once its second has passed one line says how often it came. A
// message counts as the same only after the same message as before: a heading
// that repeats with a new detail line under it is written each time.
#include <spdlog/sinks/base_sink.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace kestrova::app {

class RepeatFoldingSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit RepeatFoldingSink(std::shared_ptr<spdlog::sinks::sink> target) : target_(std::move(target)) {}
    ~RepeatFoldingSink() override;

    static constexpr std::chrono::seconds window{1};
    // Distinct messages remembered at once; more are written as they come.
    static constexpr std::size_t remembered = 256;

protected:
    void sink_it_(const spdlog::details::log_msg& message) override;
    void flush_() override;
    void set_pattern_(const std::string& pattern) override;
    void set_formatter_(std::unique_ptr<spdlog::formatter> formatter) override;

private:
    struct Seen {
        spdlog::log_clock::time_point written;
        spdlog::level::level_enum level;
        std::string text;
        int repeats = 0;
    };
    // Writes the count of every message whose second is over before now.
    void report_repeats(spdlog::log_clock::time_point now, bool all);

    std::shared_ptr<spdlog::sinks::sink> target_;
    // By level and by the message together with the one before it.
    std::map<std::pair<int, std::string>, Seen> seen_;
    std::string previous_;
};

}  // namespace kestrova::app
