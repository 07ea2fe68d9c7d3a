#include "http/reply_sending.hpp"

#include "http/server_state.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <spdlog/spdlog.h>

#include <sys/sendfile.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace kestrova::http {
namespace {

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

asio::awaitable<bool> write_message(beast::tcp_stream& stream, bhttp::message_generator message) {
    while (!message.is_done()) {
        beast::error_code ec;
        const auto buffers = message.prepare(ec);
        if (ec) {
            spdlog::error("Ошибка чтения файла для ответа: {}", ec.message());
            co_return false;
        }
        stream.expires_after(ServerState::write_timeout);
        const auto [write_ec, written] = co_await stream.async_write_some(buffers, use_tuple);
        if (write_ec) co_return false;
        message.consume(written);
    }
    stream.expires_never();
    co_return true;
}

enum class FileSent { done, failed, unsupported };

// The kernel copies the file to the socket: no pass through our memory.
asio::awaitable<FileSent> sendfile_range(tcp::socket& socket, const file_range_body::value_type& file) {
    using namespace asio::experimental::awaitable_operators;
    auto offset = static_cast<off_t>(file.first);
    std::uint64_t remaining = file.length;
    asio::steady_timer limit(socket.get_executor());
    bool sent_any = false;
    while (remaining > 0) {
        const auto step = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, 1u << 30));
        const auto sent = ::sendfile(socket.native_handle(), file.file.native_handle(), &offset, step);
        if (sent > 0) {
            sent_any = true;
            remaining -= static_cast<std::uint64_t>(sent);
            // Let other connections have their turn before the next piece.
            if (remaining > 0) co_await asio::post(socket.get_executor(), asio::use_awaitable);
            continue;
        }
        if (sent == 0) co_return FileSent::failed;  // the file shrank under us
        const int error = errno;
        if (error == EINTR) continue;
        if (error != EAGAIN) {
            const bool no_sendfile = !sent_any && (error == EINVAL || error == ENOSYS);
            co_return no_sendfile ? FileSent::unsupported : FileSent::failed;
        }
        limit.expires_after(ServerState::write_timeout);
        const auto woken =
            co_await (socket.async_wait(tcp::socket::wait_write, use_tuple) || limit.async_wait(use_tuple));
        if (woken.index() == 1 || std::get<0>(std::get<0>(woken))) co_return FileSent::failed;  // timed out or closed
    }
    co_return FileSent::done;
}

// Where sendfile is unavailable: the same bytes through a buffer.
asio::awaitable<bool> copy_range(beast::tcp_stream& stream, const file_range_body::value_type& file) {
    std::vector<char> buffer(file_range_body::max_chunk);
    auto offset = file.first;
    const auto end = file.first + file.length;
    while (offset < end) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(end - offset, buffer.size()));
        const auto got = ::pread(file.file.native_handle(), buffer.data(), want, static_cast<off_t>(offset));
        if (got <= 0) co_return false;
        stream.expires_after(ServerState::write_timeout);
        const auto [ec, written] =
            co_await asio::async_write(stream, asio::buffer(buffer.data(), static_cast<std::size_t>(got)), use_tuple);
        if (ec) co_return false;
        offset += written;
    }
    stream.expires_never();
    co_return true;
}

}  // namespace

asio::awaitable<bool> send_reply(beast::tcp_stream& stream, Reply&& reply, unsigned version, bool keep_alive,
                                 bool head_only) {
    auto* file = std::get_if<file_range_body::value_type>(&reply.body);
    const bool large_file = file && !head_only && file->length > file_range_body::max_chunk &&
                            reply.head.result() != bhttp::status::not_modified;
    if (!large_file) {
        const bool sent =
            co_await write_message(stream, finish_reply(std::move(reply), version, keep_alive, head_only));
        co_return (sent && keep_alive);
    }
    // The header as for HEAD (the reply keeps only the body's size), then the
    // body straight from the file.
    auto body = std::move(*file);
    reply.body = file_range_body::value_type{{}, body.first, body.length};
    if (!co_await write_message(stream, finish_reply(std::move(reply), version, keep_alive, true))) co_return false;
    switch (co_await sendfile_range(stream.socket(), body)) {
        case FileSent::done:
            co_return keep_alive;
        case FileSent::failed:
            co_return false;
        case FileSent::unsupported:
            break;
    }
    co_return co_await copy_range(stream, body) && keep_alive;
}

}  // namespace kestrova::http
