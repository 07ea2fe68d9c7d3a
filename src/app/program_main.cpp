/*
 * Picks one of three courses from the command line: answering a single update request, printing
 * the usage, or the full run. The course taken decides the exit status.
 */
#include "app/program_main.hpp"

#include "app/app_path.hpp"
#include "app/application.hpp"
#include "app/command_line.hpp"
#include "app/log_failure.hpp"
#include "app/private_files.hpp"
#include "update/request_process.hpp"
#include "update/service_module.hpp"

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrova::app {

int program_main(int argc, char** argv, update::ServiceSettings update_settings) {
    // Comes first because the mask covers only what is created after it, such as the home folder
    // and the logs.
    keep_new_files_private();
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    // Started by itself for one update check: nothing of the program's own start.
    if (!arguments.empty() && arguments.front() == update::request_option) {
        const auto* service = update::load_service_module(getAppPath());
        if (service == nullptr) return 1;
        // When the service returns no value, the status is 2, the same as for an unknown
        // parameter.
        return service->serve_request_if_asked(arguments, std::cin, std::cout).value_or(2);
    }
    const auto mode = parse_command_line(arguments);
    if (!mode) {
        // The usage is a string_view, while %s needs a terminated string, hence the copy.
        const std::string usage(usage_text);
        std::fprintf(stderr, "kestrova: неизвестный параметр\n%s", usage.c_str());
        return 2;
    }
    if (*mode == LaunchMode::help) {
        std::fwrite(usage_text.data(), 1, usage_text.size(), stdout);
        return 0;
    }
    try {
        return run_application(*mode, std::move(update_settings));
    } catch (...) {
        // Whatever escaped the start sequence: logged where the log goes by then.
        log_current_failure("Сбой при запуске");
        return 1;
    }
}

}  // namespace kestrova::app
