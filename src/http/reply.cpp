/*
 * Builds replies and brings their heads into the form that goes out. text_reply and
 * reply_from_response make a Reply from a short text or a handler's Response; finish_head then
 * adds what depends on the request, and append_head_text writes the result as bytes. finish_head
 * must come before append_head_text, which prints the version and fields as it finds them.
 */
#include "http/reply.hpp"

#include "http/accept_ranges_filter.hpp"
#include "http/framing_filter.hpp"
#include "http/no_sniffing_filter.hpp"
#include "http/content_disposition.hpp"
#include "http/mime_types.hpp"
#include "http/open_file.hpp"

#include <charconv>
#include <stdexcept>

namespace kestrova::http {
namespace {

void append_number(std::string& out, unsigned number) {
    // Room enough for a 32 bit unsigned, which has at most 10 digits; to_chars adds no terminating
    // zero.
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, end);
}

}  // namespace

bool has_no_body(bhttp::status status) {
    const auto code = static_cast<unsigned>(status);
    return code < 200 || code == 204 || code == 304;
}

std::uint64_t body_size(const Reply& reply) {
    if (const auto* text = std::get_if<std::string>(&reply.body)) return text->size();
    if (const auto* shared = std::get_if<SharedBytes>(&reply.body)) return shared->length;
    return std::get<FileRange>(reply.body).length;
}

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
    // Set after the handler's own headers, so a download name replaces a Content-Disposition among
    // them.
    if (!response.download_name.empty())
        reply.head.set(bhttp::field::content_disposition, attachment_disposition(response.download_name));
    if (!response.file) {
        reply.body = std::move(response.body);
        return reply;
    }
    // When a file is named, the response's text body is not used.
    auto file = open_regular_file(*response.file);
    if (!file) throw std::runtime_error("Не удалось открыть файл " + response.file->string());
    // A type set by the handler wins over the one guessed from the file name.
    if (reply.head.find(bhttp::field::content_type) == reply.head.end())
        reply.head.set(bhttp::field::content_type, mime_type_for(response.file->native()));
    reply.body = std::move(file->body);
    return reply;
}

void finish_head(Reply& reply, unsigned version, bool keep_alive) {
    AddAcceptRangesHeaderMiddleware(reply.head);
    refuse_foreign_framing(reply.head);
    forbid_content_sniffing(reply.head);
    // The message sets Connection and Content-Length as the version wants them.
    bhttp::response<bhttp::empty_body> message(std::move(reply.head));
    // The version comes first, because keep_alive chooses the Connection field by it: HTTP/1.1
    // stays open by default, HTTP/1.0 has to ask.
    message.version(version);
    // A length set earlier must not survive, above all on a 204 or 304, where no new one replaces
    // it.
    message.erase(bhttp::field::content_length);
    message.keep_alive(keep_alive);
    // Only the head was moved from, so the body can still be measured. The length is set for a
    // HEAD request too, although send_reply then leaves the body out.
    if (!has_no_body(message.result())) message.content_length(body_size(reply));
    reply.head = std::move(message.base());
}

void append_head_text(const bhttp::response_header<>& head, std::string& out) {
    out += "HTTP/";
    // Beast keeps the version as major times ten plus minor: 11 gives '1' and '1', for "HTTP/1.1".
    out += static_cast<char>('0' + head.version() / 10 % 10);
    out += '.';
    out += static_cast<char>('0' + head.version() % 10);
    out += ' ';
    append_number(out, head.result_int());
    out += ' ';
    out += head.reason();
    out += "\r\n";
    for (const auto& field : head) {
        out += field.name_string();
        out += ": ";
        out += field.value();
        out += "\r\n";
    }
    out += "\r\n";
}

}  // namespace kestrova::http
