#pragma once
// Internal to src/http. Every answer is read as the type it names: a user's file or a
// text answer is never taken for a script or a style sheet by a guess of the browser.
#include "http/beast_types.hpp"

namespace kestrova::http {

void forbid_content_sniffing(bhttp::response_header<>& response);

}  // namespace kestrova::http
