#pragma once
// Internal to src/http. A reply before it is finished for one request: the
// header and either a text body or a byte range of a file.
#include "http/beast_types.hpp"
#include "http/file_range_body.hpp"
#include "http/server.hpp"

#include <string_view>
#include <variant>

namespace kestrova::http {

struct Reply {
    bhttp::response_header<> head;
    std::variant<std::string, file_range_body::value_type> body;
};

// A short plain-text answer (refusals, and error pages when no hook is set).
Reply text_reply(bhttp::status status, std::string_view text);
// A handler's Response; throws when its file cannot be opened.
Reply reply_from_response(Response&& response);
// Applies the response filter, keep-alive and HEAD to make the message to send.
bhttp::message_generator finish_reply(Reply&& reply, unsigned version, bool keep_alive, bool head_only);

}  // namespace kestrova::http
