#pragma once
// Internal to src/http. A message body that streams one byte range of an open
// file. Beast's file_body always sends the whole file and reads it in 4 KiB
// steps; this one sends [first, first + length) in larger steps, reading with
// pread so the file's position never matters.
#include "http/beast_types.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace kestrova::http {

struct file_range_body {
    struct value_type {
        beast::file file;
        std::uint64_t first = 0;
        std::uint64_t length = 0;
    };

    // Bodies up to this size go out with the header in one write.
    static constexpr std::size_t max_chunk = 64 * 1024;

    static std::uint64_t size(const value_type& body) { return body.length; }

    class writer {
    public:
        using const_buffers_type = asio::const_buffer;

        template <bool isRequest, class Fields>
        writer(bhttp::header<isRequest, Fields>&, value_type& body)
            : body_(body), offset_(body.first), remain_(body.length) {}

        void init(beast::error_code& ec) {
            ec = {};
            buffer_ = std::make_unique<char[]>(chunk_size());
        }

        boost::optional<std::pair<const_buffers_type, bool>> get(beast::error_code& ec) {
            if (remain_ == 0) {
                ec = {};
                return boost::none;
            }
            const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(remain_, chunk_size()));
            const auto got = ::pread(body_.file.native_handle(), buffer_.get(), wanted, static_cast<off_t>(offset_));
            if (got < 0) {
                ec = beast::error_code(errno, boost::system::system_category());
                return boost::none;
            }
            if (got == 0) {  // the file shrank under us
                ec = bhttp::error::short_read;
                return boost::none;
            }
            offset_ += static_cast<std::uint64_t>(got);
            remain_ -= static_cast<std::uint64_t>(got);
            return {{const_buffers_type(buffer_.get(), static_cast<std::size_t>(got)), remain_ > 0}};
        }

    private:
        [[nodiscard]] std::size_t chunk_size() const {
            return static_cast<std::size_t>(std::clamp<std::uint64_t>(body_.length, 1, max_chunk));
        }

        value_type& body_;
        std::uint64_t offset_;
        std::uint64_t remain_;
        std::unique_ptr<char[]> buffer_;
    };
};

}  // namespace kestrova::http
