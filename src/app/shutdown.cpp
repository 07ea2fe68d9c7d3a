#include "app/shutdown.hpp"

#include "app/log_failure.hpp"
#include "lesson/kept_aside.hpp"

#include <spdlog/spdlog.h>

namespace kestrova::app {

void shutdown(const state::ProgramState& state) {
    try {
        spdlog::info("Выключение");
        // A failed save logs itself; the old file then stays as it was.
        state.documents.lesson.save(state.run.lesson_file());
        // A deletion that could still be taken back is final now.
        lesson::delete_all_kept(lesson::kept_aside_folder(state.run.user_directory));
    } catch (...) {
        try {
            log_current_failure("Ошибка при выключении");
        } catch (...) {  // logging itself failed: nothing is left to tell
        }
    }
}

}  // namespace kestrova::app
