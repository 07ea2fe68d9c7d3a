#pragma once
// Internal to src/http. The filter every response passes through, the
// WebSocket handshake's included.
#include "http/beast_types.hpp"

namespace kestrova::http {

// Announces byte ranges on every response, replacing whatever a handler set.
void AddAcceptRangesHeaderMiddleware(bhttp::response_header<>& response);

}  // namespace kestrova::http
