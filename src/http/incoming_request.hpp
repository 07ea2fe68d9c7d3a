#pragma once
// Internal to src/http. The plain Request that handlers see, made from Beast's.
#include "http/beast_types.hpp"
#include "http/server.hpp"

#include <optional>

namespace kestrova::http {

// Takes the body over. nullopt when the target is not a valid origin-form path and query.
std::optional<Request> incoming_request(BeastRequest& request);

}  // namespace kestrova::http
