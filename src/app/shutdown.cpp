#include "app/shutdown.hpp"

#include "app/log_failure.hpp"

#include <spdlog/spdlog.h>

namespace kestrova::app {

void shutdown(const AppState& state) {
    try {
        spdlog::info("Выключение");
        // A failed save logs itself; the old file then stays as it was.
        state.data_lessons.save(state.user_directory + "/my_lesson.m");
    } catch (...) {
        try {
            log_current_failure("Ошибка при выключении");
        } catch (...) {  // logging itself failed: nothing is left to tell
        }
    }
}

}  // namespace kestrova::app
