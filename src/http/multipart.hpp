#pragma once
// multipart/form-data, as browsers post files (RFC 7578 and the HTML form rules).
#include "http/multipart_reader.hpp"
#include "models/expected.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::http {

struct FormPart : FormPartHead {
    std::string_view content;  // a view into the body it was parsed from
};

// The boundary parameter of a multipart/form-data content type.
std::optional<std::string> multipart_boundary(std::string_view content_type);

models::Expected<std::vector<FormPart>> parse_multipart(std::string_view content_type, std::string_view body);

// A sent file name reduced to a plain name that is safe to put into a folder: the
// part after the last '/' or '\', shortened to 255 bytes (its extension kept); none
// for "", ".", ".." or control characters.
std::optional<std::string> safe_file_name(std::string_view sent);

}  // namespace kestrova::http
