#pragma once
// Internal to src/http. The plain Request that handlers see, made from Beast's.
#include "http/beast_types.hpp"
#include "http/server.hpp"

#include <optional>

namespace kestrova::http {

// Without the body, which is read only once the head is accepted. nullopt when
// the target is not a valid origin-form path and query.
std::optional<Request> incoming_request(const bhttp::request_header<>& head);

}  // namespace kestrova::http
