#pragma once
// One run of kestrova-catalogue's commands in process, with what they wrote.
#include "catalogue_commands.hpp"

#include <sstream>
#include <string>
#include <vector>

namespace kestrova::test {

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

inline ToolRun tool(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int status = kestrova::tools::run_catalogue_tool(args, out, err);
    return {status, out.str(), err.str()};
}

}  // namespace kestrova::test
