/*
 * Runs the command line parser over a table of argument lists and compares each answer with a
 * launch mode, or with nullopt for a refusal.
 */
#include "app/command_line.hpp"

#include <gtest/gtest.h>

using kestrova::app::LaunchMode;
using kestrova::app::parse_command_line;

TEST(CommandLine, OnlyNoWindowAndHelpAreKnown) {
    // Even a known option is refused when repeated or combined, so at most one argument is
    // accepted.
    const std::vector<std::pair<std::vector<std::string_view>, std::optional<LaunchMode>>> cases = {
        {{}, LaunchMode::window},
        {{"--no-window"}, LaunchMode::no_window},
        {{"--no-window", "--no-window"}, std::nullopt},
        {{"--no-window", "extra"}, std::nullopt},
        {{"--no-window=1"}, std::nullopt},
        {{"--help"}, LaunchMode::help},
        {{"--help", "--no-window"}, std::nullopt},
        {{"--no-window", "--help"}, std::nullopt},
        {{"-n"}, std::nullopt},
        {{""}, std::nullopt},
    };
    for (const auto& [arguments, expected] : cases) {
        SCOPED_TRACE(arguments.empty() ? "(none)" : std::string(arguments.front()));
        EXPECT_EQ(parse_command_line(arguments), expected);
    }
}
