#pragma once
// The head of one part of multipart/form-data, and the header parameters it uses.
#include "http/multipart_reader.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace kestrova::http {

// A parameter after the first ';' of a header value: name=token or name="quoted".
std::optional<std::string> header_parameter(std::string_view value, std::string_view wanted);

// The part's field, file name and type from its header lines; form_data tells
// whether a Content-Disposition of "form-data" was among them.
FormPartHead parse_part_head(std::string_view header_lines, bool& form_data);

// Header names and tokens compare without regard to case.
bool same_name(std::string_view a, std::string_view b);
std::string_view trim(std::string_view s);

}  // namespace kestrova::http
