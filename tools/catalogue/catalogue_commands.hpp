#pragma once
// The commands of kestrova-catalogue. Each returns the process's exit status and
// writes its results and messages to the streams given.
#include <ostream>
#include <string>
#include <vector>

namespace kestrova::tools {

int run_catalogue_tool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kestrova::tools
