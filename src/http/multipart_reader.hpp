#pragma once
// multipart/form-data read piece by piece as the body arrives: part heads are
// parsed, contents handed on in pieces, so a file of any size passes through a
// small, fixed amount of memory.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::http {

struct FormPartHead {
    std::string name;                     // the form field
    std::optional<std::string> filename;  // as sent, for file parts
    std::string content_type;
};

class MultipartReader {
public:
    // Each returns false to stop reading; the reader then counts as failed.
    struct Sink {
        std::function<bool(const FormPartHead&)> part_begins;
        std::function<bool(std::string_view)> content;  // a piece of the current part's content
        std::function<bool()> part_ends;
    };

    // Longest header block of one part.
    static constexpr std::size_t head_limit = 16 * 1024;

    MultipartReader(std::string_view boundary, Sink sink);
    // The searcher points into the reader's own delimiter.
    MultipartReader(const MultipartReader&) = delete;
    MultipartReader& operator=(const MultipartReader&) = delete;

    // The next piece of the body; false once the body proved malformed or the sink
    // stopped. A piece's content is handed on before feed returns: pieces need not
    // outlive the call.
    bool feed(std::string_view piece);
    // The closing delimiter has been read.
    [[nodiscard]] bool complete() const { return state_ == State::epilogue; }
    // Why reading stopped, when it failed.
    [[nodiscard]] const std::string& failure() const { return failure_; }

private:
    enum class State { preamble, after_delimiter, head, content, epilogue, failed };

    // Consumes what it can of the view; the rest waits for more bytes.
    std::size_t consume(std::string_view view);
    std::size_t fail(std::string reason);
    [[nodiscard]] std::size_t find_delimiter(std::string_view text, std::size_t from = 0) const;
    // Whether a delimiter may begin in the carried bytes and go on into piece.
    [[nodiscard]] bool may_straddle(std::string_view piece) const;

    std::string delimiter_;  // "\r\n--" + boundary
    // Skips most of a file's bytes where a plain search stops at every '\r'.
    std::boyer_moore_horspool_searcher<std::string::const_iterator> searcher_;
    Sink sink_;
    State state_ = State::preamble;
    bool at_body_start_ = true;
    std::string pending_;
    std::string failure_;
};

}  // namespace kestrova::http
