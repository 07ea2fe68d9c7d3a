/*
 * Sets one header on a reply's head, replacing any earlier value.
 */
#include "http/no_sniffing_filter.hpp"

namespace kestrova::http {

void forbid_content_sniffing(bhttp::response_header<>& response) {
    response.set("X-Content-Type-Options", "nosniff");
}

}  // namespace kestrova::http
