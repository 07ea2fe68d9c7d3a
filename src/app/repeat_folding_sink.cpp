/*
 * Filters messages on their way to another sink, holding back repeated warnings and errors and
 * reporting their number later. There is no timer: a count comes out with the next message after
 * its window, or at destruction.
 */
#include "app/repeat_folding_sink.hpp"

#include <spdlog/details/log_msg.h>

#include <utility>

namespace kestrova::app {

RepeatFoldingSink::~RepeatFoldingSink() {
    std::lock_guard lock(mutex_);
    report_repeats({}, true);
}

void RepeatFoldingSink::sink_it_(const spdlog::details::log_msg& message) {
    // Counts that are due go first, so they appear above the message that triggered them.
    report_repeats(message.time, false);
    std::string text(message.payload.data(), message.payload.size());
    // Lower levels update this too, so an info line in between makes a repeated warning count as
    // new.
    const std::string previous = std::exchange(previous_, text);
    if (message.level < spdlog::level::warn) {
        target_->log(message);
        return;
    }
    auto key = std::pair{static_cast<int>(message.level), previous + '\n' + text};
    if (const auto found = seen_.find(key); found != seen_.end()) {
        ++found->second.repeats;
        return;
    }
    // With the table full, the message is still written but not remembered, so its repeats are
    // written as well.
    if (seen_.size() < remembered) seen_.emplace(std::move(key), Seen{message.time, message.level, std::move(text)});
    target_->log(message);
}

void RepeatFoldingSink::report_repeats(spdlog::log_clock::time_point now, bool all) {
    for (auto it = seen_.begin(); it != seen_.end();) {
        const auto& seen = it->second;
        if (!all && now - seen.written < window) {
            ++it;
            continue;
        }
        if (seen.repeats > 0) {
            const auto text = seen.text + " (повторов за секунду: " + std::to_string(seen.repeats) + ")";
            target_->log(spdlog::details::log_msg(all ? spdlog::log_clock::now() : now, {}, "", seen.level, text));
        }
        it = seen_.erase(it);
    }
}

void RepeatFoldingSink::flush_() { target_->flush(); }

void RepeatFoldingSink::set_pattern_(const std::string& pattern) { target_->set_pattern(pattern); }

void RepeatFoldingSink::set_formatter_(std::unique_ptr<spdlog::formatter> formatter) {
    target_->set_formatter(std::move(formatter));
}

}  // namespace kestrova::app
