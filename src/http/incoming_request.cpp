/*
 * Copies a parsed request head into a Request that owns its strings, leaving the body to the
 * caller; nullopt means the target is not in origin form.
 */
#include "http/incoming_request.hpp"

#include <boost/url/parse.hpp>

namespace kestrova::http {

std::optional<Request> incoming_request(const bhttp::request_header<>& request) {
    const auto target = request.target();
    const auto url = boost::urls::parse_origin_form(std::string_view(target.data(), target.size()));
    if (!url) return std::nullopt;
    Request result;
    result.method = std::string(request.method_string());
    result.target = std::string(target);
    // The path is percent-decoded but the query is not: "/a%20b?x=%31" gives "/a b" and "x=%31".
    result.path = url->path();
    result.query = std::string(url->encoded_query());
    for (const auto& field : request)
        result.headers.push_back({std::string(field.name_string()), std::string(field.value())});
    return result;
}

}  // namespace kestrova::http
