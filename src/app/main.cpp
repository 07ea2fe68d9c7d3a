#include "app/application.hpp"
#include "app/command_line.hpp"
#include "app/log_failure.hpp"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const auto mode = kestrova::app::parse_command_line(arguments);
    if (!mode) {
        const std::string usage(kestrova::app::usage_text);
        std::fprintf(stderr, "kestrova: неизвестный параметр\n%s", usage.c_str());
        return 2;
    }
    try {
        return kestrova::app::run_application(*mode);
    } catch (...) {
        // Whatever escaped the start sequence: logged where the log goes by then.
        kestrova::app::log_current_failure("Сбой при запуске");
        return 1;
    }
}
