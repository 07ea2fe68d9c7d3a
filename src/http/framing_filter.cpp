/*
 * Adds two framing headers: a Content-Security-Policy already present is kept, while
 * X-Frame-Options is overwritten.
 */
#include "http/framing_filter.hpp"

namespace kestrova::http {

void refuse_foreign_framing(bhttp::response_header<>& response) {
    if (response.find("Content-Security-Policy") == response.end())
        response.set("Content-Security-Policy", "frame-ancestors 'self'");
    response.set(bhttp::field::x_frame_options, "SAMEORIGIN");
}

}  // namespace kestrova::http
