#pragma once
// One log line: "{time} {level} {message}". The time is the local ISO 8601 stamp with
// milliseconds and UTC offset (no blank inside), the level one of DEBUG, INFO,
// WARNING, ERROR.
#include <spdlog/common.h>
#include <spdlog/formatter.h>

#include <memory>
#include <string_view>

namespace kestrova::app {

std::string_view log_level_name(spdlog::level::level_enum level);

std::unique_ptr<spdlog::formatter> make_log_formatter();

}  // namespace kestrova::app
