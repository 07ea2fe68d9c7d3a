#pragma once
// Internal to src/http. A reply before it is finished for one request: the
// header and a text body, a byte range of a file or of a file's kept content.
#include "http/beast_types.hpp"
#include "http/file_range.hpp"
#include "http/server.hpp"
#include "http/shared_bytes.hpp"

#include <string>
#include <string_view>
#include <variant>

namespace kestrova::http {

struct Reply {
    bhttp::response_header<> head;
    std::variant<std::string, FileRange, SharedBytes> body;
};

// A short plain-text answer (refusals, and error pages when no hook is set).
Reply text_reply(bhttp::status status, std::string_view text);
// A handler's Response; throws when its file cannot be opened.
Reply reply_from_response(Response&& response);
// 1xx, 204 and 304 answers carry no body and no Content-Length.
bool has_no_body(bhttp::status status);
std::uint64_t body_size(const Reply& reply);
// Applies the response filter, the version, keep-alive and the body's length.
void finish_head(Reply& reply, unsigned version, bool keep_alive);
// The header as it goes out: status line, fields and the blank line.
void append_head_text(const bhttp::response_header<>& head, std::string& out);

}  // namespace kestrova::http
