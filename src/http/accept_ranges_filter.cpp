/*
 * Sets one header on the response head it is given, in place.
 */
#include "http/accept_ranges_filter.hpp"

namespace kestrova::http {

void AddAcceptRangesHeaderMiddleware(bhttp::response_header<>& response) {
    response.set(bhttp::field::accept_ranges, "bytes");
}

}  // namespace kestrova::http
