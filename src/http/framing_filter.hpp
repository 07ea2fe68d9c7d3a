#pragma once
// Internal to src/http. Only our own pages may show an answer in a frame: another
// site's invisible frame over a decoy could otherwise take the user's clicks. The
// resource frame of the main page is of our own origin and keeps working.
#include "http/beast_types.hpp"

namespace kestrova::http {

// Sets frame-ancestors 'self' (unless the answer has a policy of its own) and
// X-Frame-Options: SAMEORIGIN for browsers that know only that.
void refuse_foreign_framing(bhttp::response_header<>& response);

}  // namespace kestrova::http
