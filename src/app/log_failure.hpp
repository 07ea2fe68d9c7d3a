#pragma once
// A failure goes into the log as two lines: what was being done, then the failure's
// own text.
#include <spdlog/common.h>

#include <string_view>

namespace kestrova::app {

void log_failure(std::string_view message, std::string_view failure,
                 spdlog::level::level_enum level = spdlog::level::err);

// Inside a catch block: the caught exception's text (or a note that it had none).
void log_current_failure(std::string_view message, spdlog::level::level_enum level = spdlog::level::err);

}  // namespace kestrova::app
