/*
 * Maps the argument list, taken without the program's name, to one launch mode; two or more
 * arguments are refused even when each is known.
 */
#include "app/command_line.hpp"

namespace kestrova::app {

std::optional<LaunchMode> parse_command_line(const std::vector<std::string_view>& arguments) {
    if (arguments.empty()) return LaunchMode::window;
    if (arguments.size() != 1) return std::nullopt;
    if (arguments.front() == "--no-window") return LaunchMode::no_window;
    if (arguments.front() == "--help") return LaunchMode::help;
    return std::nullopt;
}

}  // namespace kestrova::app
