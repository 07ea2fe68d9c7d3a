#pragma once
// The request process's own side: serves the request its command line names.
#include <iosfwd>
#include <optional>
#include <string_view>
#include <vector>

namespace kestrova::update {

// When the arguments are `request_option NAME`: reads the settings from in, serves
// the request, writes its log lines and answer to out, and answers the exit code.
// Otherwise nothing, and nothing is read or written.
std::optional<int> serve_request_if_asked(const std::vector<std::string_view>& arguments, std::istream& in,
                                          std::ostream& out);

}  // namespace kestrova::update
