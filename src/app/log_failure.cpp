/*
 * Writes failures as a pair of log lines; the variant for catch blocks extracts the text and
 * passes it on.
 */
#include "app/log_failure.hpp"

#include <spdlog/spdlog.h>

#include <exception>

namespace kestrova::app {

void log_failure(std::string_view message, std::string_view failure, spdlog::level::level_enum level) {
    spdlog::log(level, "{}", message);
    spdlog::log(level, "{}", failure.empty() ? std::string_view("ошибка без описания") : failure);
}

void log_current_failure(std::string_view message, spdlog::level::level_enum level) {
    try {
        // Rethrows the exception being handled to learn its type; with none active this would end
        // the process through std::terminate.
        throw;
    } catch (const std::exception& e) {
        log_failure(message, e.what(), level);
    } catch (...) {
        log_failure(message, "неизвестная ошибка", level);
    }
}

}  // namespace kestrova::app
