#include "http/reply.hpp"

#include "http/accept_ranges_filter.hpp"
#include "http/framing_filter.hpp"
#include "http/content_disposition.hpp"
#include "http/mime_types.hpp"
#include "http/open_file.hpp"

#include <stdexcept>

namespace kestrova::http {
namespace {

bool has_no_body(bhttp::status status) {
    const auto code = static_cast<unsigned>(status);
    return code < 200 || code == 204 || code == 304;
}

std::uint64_t body_size(const Reply& reply) {
    if (const auto* text = std::get_if<std::string>(&reply.body)) return text->size();
    return std::get<file_range_body::value_type>(reply.body).length;
}

template <class Body>
bhttp::message_generator finished(bhttp::response<Body>&& message, bool keep_alive, std::uint64_t length) {
    message.keep_alive(keep_alive);
    if (!has_no_body(message.result())) message.content_length(length);
    return std::move(message);
}

}  // namespace

Reply text_reply(bhttp::status status, std::string_view text) {
    Reply reply;
    reply.head.result(status);
    reply.head.set(bhttp::field::content_type, "text/plain; charset=utf-8");
    reply.head.set(bhttp::field::cache_control, "no-store");
    reply.body = std::string(text);
    return reply;
}

Reply reply_from_response(Response&& response) {
    Reply reply;
    reply.head.result(static_cast<unsigned>(response.status));
    for (auto& header : response.headers) reply.head.set(header.name, header.value);
    if (!response.download_name.empty())
        reply.head.set(bhttp::field::content_disposition, attachment_disposition(response.download_name));
    if (!response.file) {
        reply.body = std::move(response.body);
        return reply;
    }
    auto file = open_regular_file(*response.file);
    if (!file) throw std::runtime_error("Не удалось открыть файл " + response.file->string());
    if (reply.head.find(bhttp::field::content_type) == reply.head.end())
        reply.head.set(bhttp::field::content_type, mime_type_for(response.file->native()));
    reply.body = std::move(file->body);
    return reply;
}

bhttp::message_generator finish_reply(Reply&& reply, unsigned version, bool keep_alive, bool head_only) {
    auto& head = reply.head;
    AddAcceptRangesHeaderMiddleware(head);
    refuse_foreign_framing(head);
    head.version(version);
    head.erase(bhttp::field::content_length);
    const auto length = body_size(reply);
    if (head_only || has_no_body(head.result()))
        return finished(bhttp::response<bhttp::empty_body>(std::move(head)), keep_alive, length);
    if (auto* text = std::get_if<std::string>(&reply.body))
        return finished(bhttp::response<bhttp::string_body>(std::move(head), std::move(*text)), keep_alive, length);
    return finished(
        bhttp::response<file_range_body>(std::move(head), std::move(std::get<file_range_body::value_type>(reply.body))),
        keep_alive, length);
}

}  // namespace kestrova::http
