#pragma once
// Internal to src/http. A request body handed to a streaming route piece by piece
// as it comes off the connection.
#include "http/beast_types.hpp"
#include "http/server.hpp"

#include <chrono>
#include <vector>

namespace kestrova::http {

class StreamedBody final : public BodyReader {
public:
    // Takes over the parser once the head has been read and admitted.
    StreamedBody(beast::tcp_stream& stream, beast::flat_buffer& buffer, bhttp::request_parser<bhttp::empty_body>&& head,
                 std::uint64_t limit, std::chrono::milliseconds idle_timeout);

    // Bytes handed out from the shared buffer are taken off it, even when the handler
    // did not read on to the end: they must not be read as the next request.
    ~StreamedBody() override { buffer_.consume(handed_from_buffer_); }
    StreamedBody(const StreamedBody&) = delete;
    StreamedBody& operator=(const StreamedBody&) = delete;

    asio::awaitable<BodyPiece> read() override;
    [[nodiscard]] std::optional<std::uint64_t> declared_length() const override { return declared_; }

    [[nodiscard]] bool done() const { return direct_ ? remaining_ == 0 : parser_.is_done(); }
    [[nodiscard]] bool keep_alive() const { return parser_.get().keep_alive(); }
    [[nodiscard]] const beast::error_code& error() const { return error_; }

private:
    asio::awaitable<BodyPiece> read_direct();

    beast::tcp_stream& stream_;
    beast::flat_buffer& buffer_;
    bhttp::request_parser<bhttp::buffer_body> parser_;
    std::chrono::milliseconds idle_timeout_;
    std::vector<char> storage_;
    beast::error_code error_;
    // A body of known length is read from the socket straight into storage_; only
    // chunked bodies go through the parser.
    bool direct_ = false;
    std::optional<std::uint64_t> declared_;
    std::uint64_t remaining_ = 0;
    std::size_t handed_from_buffer_ = 0;  // bytes of buffer_ handed out by the last read
};

}  // namespace kestrova::http
