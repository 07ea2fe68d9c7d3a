#include "http/streamed_body.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace kestrova::http {
namespace {

// Big enough that a fast client costs few reads, small enough to be nothing per upload.
constexpr std::size_t piece_size = 256 * 1024;

BodyPiece failed_piece(const beast::error_code& error) {
    BodyPiece piece;
    piece.failure = error.message();
    return piece;
}

}  // namespace

StreamedBody::StreamedBody(beast::tcp_stream& stream, beast::flat_buffer& buffer,
                           bhttp::request_parser<bhttp::empty_body>&& head, std::uint64_t limit,
                           std::chrono::milliseconds idle_timeout)
    : stream_(stream), buffer_(buffer), parser_(std::move(head)), idle_timeout_(idle_timeout), storage_(piece_size) {
    parser_.body_limit(limit);
    if (!parser_.chunked() && parser_.content_length()) {
        direct_ = true;
        declared_ = *parser_.content_length();
        remaining_ = *declared_;
    } else {
        // Beast reads at most what the buffer has room for: the head left it small,
        // and a body read 512 bytes at a time runs at a tenth of the disk's speed.
        buffer_.reserve(piece_size);
    }
}

asio::awaitable<BodyPiece> StreamedBody::read_direct() {
    buffer_.consume(handed_from_buffer_);
    handed_from_buffer_ = 0;
    BodyPiece piece;
    if (remaining_ == 0) {
        piece.end = true;
        co_return piece;
    }
    // What came with the head goes first, from where it lies.
    if (buffer_.size() > 0) {
        handed_from_buffer_ = static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), remaining_));
        remaining_ -= handed_from_buffer_;
        piece.bytes = std::string_view(static_cast<const char*>(buffer_.data().data()), handed_from_buffer_);
        co_return piece;
    }
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(storage_.size(), remaining_));
    stream_.expires_after(idle_timeout_);
    auto [ec, got] = co_await stream_.async_read_some(asio::buffer(storage_.data(), wanted),
                                                     asio::as_tuple(asio::use_awaitable));
    stream_.expires_never();
    if (ec) {
        error_ = ec == asio::error::eof ? beast::error_code(bhttp::error::partial_message) : ec;
        co_return failed_piece(error_);
    }
    remaining_ -= got;
    piece.bytes = std::string_view(storage_.data(), got);
    co_return piece;
}

asio::awaitable<BodyPiece> StreamedBody::read() {
    if (error_) co_return failed_piece(error_);
    if (direct_) co_return co_await read_direct();
    while (!parser_.is_done()) {
        auto& body = parser_.get().body();
        body.data = storage_.data();
        body.size = storage_.size();
        // A slow upload may take hours; only a stalled one is given up.
        stream_.expires_after(idle_timeout_);
        auto [ec, ignored] = co_await bhttp::async_read_some(stream_, buffer_, parser_, asio::as_tuple(asio::use_awaitable));
        stream_.expires_never();
        if (ec == bhttp::error::need_buffer) ec = {};
        if (ec) {
            error_ = ec;
            co_return failed_piece(ec);
        }
        const std::size_t got = storage_.size() - body.size;
        // A read may bring only chunk framing; it has no bytes to hand on.
        if (got > 0) {
            BodyPiece piece;
            piece.bytes = std::string_view(storage_.data(), got);
            co_return piece;
        }
    }
    BodyPiece end;
    end.end = true;
    co_return end;
}

}  // namespace kestrova::http
