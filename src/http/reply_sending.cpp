#include "http/reply_sending.hpp"

#include "http/server_state.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <spdlog/spdlog.h>

#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

namespace kestrova::http {
namespace {

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

// Files up to this size are read and go out with the header in one write; larger
// ones follow it straight from the kernel.
constexpr std::uint64_t small_file_limit = 64 * 1024;
// What a connection keeps of its output buffer between replies.
constexpr std::size_t kept_buffer = 16 * 1024;

// The header and the body, or what is left of them.
class Pending {
public:
    Pending(asio::const_buffer head, asio::const_buffer body) : parts_{head, body} {}
    [[nodiscard]] bool empty() const { return parts_[0].size() == 0 && parts_[1].size() == 0; }
    [[nodiscard]] const std::array<asio::const_buffer, 2>& parts() const { return parts_; }
    void consume(std::size_t bytes) {
        for (auto& part : parts_) {
            const auto taken = std::min(bytes, part.size());
            part += taken;
            bytes -= taken;
        }
    }

private:
    std::array<asio::const_buffer, 2> parts_;
};

// What the socket takes at once, without waiting; false when the peer is gone.
// Most replies go out whole here, with no timer to set.
bool send_at_once(int socket, Pending& pending) {
    while (!pending.empty()) {
        std::array<iovec, 2> parts{};
        for (std::size_t i = 0; i < parts.size(); ++i)
            parts[i] = {const_cast<void*>(pending.parts()[i].data()), pending.parts()[i].size()};
        msghdr message{};
        message.msg_iov = parts.data();
        message.msg_iovlen = parts.size();
        const auto sent = ::sendmsg(socket, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent >= 0) {
            pending.consume(static_cast<std::size_t>(sent));
            continue;
        }
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    return true;
}

asio::awaitable<bool> send_buffers(beast::tcp_stream& stream, Pending pending) {
    if (!send_at_once(stream.socket().native_handle(), pending)) co_return false;
    if (pending.empty()) co_return true;
    // The socket is full: each further step must make progress within the limit.
    while (!pending.empty()) {
        stream.expires_after(ServerState::write_timeout);
        const auto [ec, written] = co_await stream.async_write_some(pending.parts(), use_tuple);
        if (ec) co_return false;
        pending.consume(written);
    }
    stream.expires_never();
    co_return true;
}

// The whole range read into out after what it holds; false when the file fails or shrank.
bool read_range(const FileRange& file, std::string& out) {
    const auto start = out.size();
    out.resize(start + static_cast<std::size_t>(file.length));
    std::size_t done = 0;
    while (done < file.length) {
        const auto got = ::pread(file.file.native_handle(), out.data() + start + done,
                                 static_cast<std::size_t>(file.length) - done, static_cast<off_t>(file.first + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            spdlog::error("Ошибка чтения файла для ответа: {}", got < 0 ? std::strerror(errno) : "файл стал короче");
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

enum class FileSent { done, failed, unsupported };

// The kernel copies the file to the socket: no pass through our memory.
asio::awaitable<FileSent> sendfile_range(tcp::socket& socket, const FileRange& file) {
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
            if (remaining == 0) break;
            // A whole step: let other connections have their turn before the next.
            // A short one: the socket is full, so wait until it takes more.
            if (static_cast<std::size_t>(sent) == step) {
                co_await asio::post(socket.get_executor(), asio::use_awaitable);
                continue;
            }
        } else if (sent == 0) {
            co_return FileSent::failed;  // the file shrank under us
        } else {
            const int error = errno;
            if (error == EINTR) continue;
            if (error != EAGAIN) {
                const bool no_sendfile = !sent_any && (error == EINVAL || error == ENOSYS);
                co_return no_sendfile ? FileSent::unsupported : FileSent::failed;
            }
        }
        limit.expires_after(ServerState::write_timeout);
        const auto woken =
            co_await (socket.async_wait(tcp::socket::wait_write, use_tuple) || limit.async_wait(use_tuple));
        if (woken.index() == 1 || std::get<0>(std::get<0>(woken))) co_return FileSent::failed;  // timed out or closed
    }
    co_return FileSent::done;
}

// Where sendfile is unavailable: the same bytes through a buffer.
asio::awaitable<bool> copy_range(beast::tcp_stream& stream, const FileRange& file) {
    std::vector<char> buffer(small_file_limit);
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

// GCC's coroutines mishandle temporaries inside co_await expressions: the
// arguments are named first.
asio::awaitable<bool> send_file_body(beast::tcp_stream& stream, const FileRange& file, std::string& out) {
    if (file.length <= small_file_limit) {
        if (!read_range(file, out)) co_return false;
        const Pending whole(asio::buffer(out), {});
        co_return co_await send_buffers(stream, whole);
    }
    // The header on its own: held back with MSG_MORE to share the file's first
    // segment, it made sendfile much dearer on loopback than the extra segment.
    const Pending head(asio::buffer(out), {});
    if (!co_await send_buffers(stream, head)) co_return false;
    const FileSent sent = co_await sendfile_range(stream.socket(), file);
    if (sent != FileSent::unsupported) co_return sent == FileSent::done;
    co_return co_await copy_range(stream, file);
}

// A body that is already in memory.
asio::const_buffer bytes_of(const std::variant<std::string, FileRange, SharedBytes>& body) {
    if (const auto* text = std::get_if<std::string>(&body)) return asio::buffer(*text);
    if (const auto* shared = std::get_if<SharedBytes>(&body))
        return asio::buffer(shared->bytes->data() + shared->first, static_cast<std::size_t>(shared->length));
    return {};
}

}  // namespace

asio::awaitable<bool> send_reply(beast::tcp_stream& stream, Reply&& reply, unsigned version, bool keep_alive,
                                 bool head_only, std::string& buffer) {
    finish_head(reply, version, keep_alive);
    const bool with_body = !head_only && !has_no_body(reply.head.result());
    buffer.clear();
    append_head_text(reply.head, buffer);
    const auto* file = std::get_if<FileRange>(&reply.body);
    bool sent = false;
    if (file && with_body && file->length > 0) {
        sent = co_await send_file_body(stream, *file, buffer);
    } else {
        const Pending whole(asio::buffer(buffer), with_body ? bytes_of(reply.body) : asio::const_buffer());
        sent = co_await send_buffers(stream, whole);
    }
    if (buffer.capacity() > kept_buffer) buffer = std::string();
    co_return sent && keep_alive;
}

}  // namespace kestrova::http
