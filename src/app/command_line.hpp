#pragma once
#include <optional>
#include <string_view>
#include <vector>

namespace kestrova::app {

enum class LaunchMode { window, no_window, help };

// No arguments: the window. "--no-window": the server alone. "--help": the usage
// alone. Anything else: nothing.
std::optional<LaunchMode> parse_command_line(const std::vector<std::string_view>& arguments);

inline constexpr std::string_view usage_text =
    "Использование: kestrova [--no-window]\n"
    "  --no-window  без окна: адрес страницы выводится первой строкой, откройте его в браузере\n"
    "  --help       эта справка\n";

}  // namespace kestrova::app
