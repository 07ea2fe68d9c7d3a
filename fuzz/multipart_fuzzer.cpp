// Feeds an upload's content type and body to the multipart/form-data readers: the
// reader of pieces as they arrive, the reader of a whole body, and the upload route's
// receiver that writes the files. The input's first two bytes choose how the body is
// cut into pieces, the line after them is the content type, the rest the body.
//
// Every way of cutting one body gives the same parts and the same outcome; no reader
// hands out more bytes than the body held; a file written holds its part's content
// under a plain name, and a refused upload leaves no file behind.
#include "fuzz_folder.hpp"
#include "http/multipart.hpp"
#include "http/multipart_reader.hpp"
#include "http/upload_receiver.hpp"
#include "models/utf8.hpp"
#include "models/whole_file.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <spdlog/spdlog.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace kestrova::http;

struct Part {
    FormPartHead head;
    std::string content;
    bool ended = false;
    bool operator==(const Part& other) const {
        return head.name == other.head.name && head.filename == other.head.filename &&
               head.content_type == other.head.content_type && content == other.content && ended == other.ended;
    }
};

struct Reading {
    std::vector<Part> parts;
    bool failed = false;
    bool complete = false;
    std::size_t handed_out = 0;
};

// Piece lengths from a seed: byte by byte, or runs of a length that the seed picks.
std::vector<std::size_t> cuts(std::uint16_t seed, std::size_t size) {
    std::vector<std::size_t> lengths;
    std::uint32_t state = seed | 1u;
    for (std::size_t done = 0; done < size;) {
        std::size_t length = 1;
        if (seed != 0) {
            state = state * 1103515245u + 12345u;
            length = 1 + (state >> 16) % 97;
        }
        length = std::min(length, size - done);
        lengths.push_back(length);
        done += length;
    }
    return lengths;
}

Reading read_in_pieces(const std::string& boundary, std::string_view body, const std::vector<std::size_t>& lengths) {
    Reading reading;
    MultipartReader reader(boundary, {
        [&](const FormPartHead& head) {
            reading.parts.push_back({head, {}, false});
            return true;
        },
        [&](std::string_view piece) {
            if (reading.parts.empty() || reading.parts.back().ended) std::abort();  // content outside a part
            reading.parts.back().content.append(piece);
            reading.handed_out += piece.size();
            return true;
        },
        [&] {
            if (reading.parts.empty() || reading.parts.back().ended) std::abort();
            reading.parts.back().ended = true;
            return true;
        },
    });
    std::size_t at = 0;
    for (const std::size_t length : lengths) {
        // Each piece is a copy of its own, gone once fed: the reader may keep no view of it.
        std::string piece(body.substr(at, length));
        at += length;
        if (!reader.feed(piece)) {
            reading.failed = true;
            break;
        }
    }
    reading.complete = !reading.failed && reader.complete();
    if (reading.handed_out > body.size()) std::abort();
    return reading;
}

// What the upload route's reader of the request body hands out, piece by piece.
class PiecesOfBody final : public kestrova::http::BodyReader {
public:
    PiecesOfBody(std::string_view body, std::vector<std::size_t> lengths) : body_(body), lengths_(std::move(lengths)) {}
    boost::asio::awaitable<kestrova::http::BodyPiece> read() override {
        if (next_ == lengths_.size()) co_return kestrova::http::BodyPiece{{}, true, {}};
        piece_.assign(body_.substr(at_, lengths_[next_]));
        at_ += lengths_[next_++];
        co_return kestrova::http::BodyPiece{piece_, false, {}};
    }
    [[nodiscard]] std::optional<std::uint64_t> declared_length() const override { return body_.size(); }

private:
    std::string_view body_;
    std::vector<std::size_t> lengths_;
    std::size_t next_ = 0;
    std::size_t at_ = 0;
    std::string piece_;
};

void check_received(std::string_view content_type, std::string_view body, std::vector<std::size_t> lengths,
                    const Reading& whole) {
    static boost::asio::thread_pool disk(1);
    const auto folder = kestrova::fuzz::fresh_folder("upload");
    boost::asio::io_context loop;
    PiecesOfBody reader(body, std::move(lengths));
    std::optional<ReceivedUpload> received;
    boost::asio::co_spawn(loop, receive_uploaded_files(reader, content_type, folder, disk.get_executor()),
                          [&](std::exception_ptr error, ReceivedUpload result) {
                              if (error) std::abort();
                              received = std::move(result);
                          });
    loop.run();
    if (!received) std::abort();
    if (received->failure != UploadFailure::none) {
        if (!std::filesystem::is_empty(folder)) std::abort();  // a refused upload leaves nothing
        if (received->failure == UploadFailure::malformed && whole.complete) std::abort();
        return;
    }
    if (!whole.complete) std::abort();  // the route took a body the reader refuses
    // One file for each file part whose name can be a file name, in order.
    std::size_t next = 0;
    for (const Part& part : whole.parts) {
        if (!part.head.filename || !safe_file_name(*part.head.filename)) continue;
        if (next == received->files.size()) std::abort();
        const UploadedFile& file = received->files[next++];
        if (file.name != *safe_file_name(*part.head.filename)) std::abort();
        if (file.path.parent_path() != folder) std::abort();
        const auto written = kestrova::models::read_whole_file(file.path.string());
        if (!written || *written != part.content) std::abort();
    }
    if (next != received->files.size()) std::abort();
}

void check_file_name(const std::string& sent) {
    const auto name = safe_file_name(sent);
    if (!name) return;
    if (name->empty() || *name == "." || *name == ".." || name->size() > 255) std::abort();
    if (name->find_first_of("/\\") != std::string::npos) std::abort();
    for (const char c : *name)
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') std::abort();
    if (kestrova::models::is_valid_utf8(sent) && !kestrova::models::is_valid_utf8(*name)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (spdlog::set_level(spdlog::level::off), true);
    (void)quiet;
    if (size < 2) return 0;
    const auto seed = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
    const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    const auto line_end = rest.find('\n');
    if (line_end == std::string_view::npos) return 0;
    const std::string_view content_type = rest.substr(0, line_end);
    const std::string_view body = rest.substr(line_end + 1);
    const auto boundary = multipart_boundary(content_type);
    if (!boundary) return 0;

    const Reading whole = read_in_pieces(*boundary, body, {body.size()});
    // Byte by byte only for small bodies: a head is searched again at every byte.
    std::vector<std::vector<std::size_t>> ways{cuts(seed, body.size())};
    if (body.size() <= 4096) ways.push_back(cuts(0, body.size()));
    for (const auto& lengths : ways) {
        const Reading cut = read_in_pieces(*boundary, body, lengths);
        if (cut.failed != whole.failed || cut.complete != whole.complete) std::abort();
        // Parts that ended are the same whichever way the body came; so, when it was
        // read to its end, is everything.
        if (whole.complete && cut.parts != whole.parts) std::abort();
        for (std::size_t i = 0; i < std::min(cut.parts.size(), whole.parts.size()); ++i)
            if (cut.parts[i].ended && whole.parts[i].ended && !(cut.parts[i] == whole.parts[i])) std::abort();
    }

    // The whole body at once: every part as a view into the body itself.
    auto parsed = parse_multipart(content_type, body);
    if (parsed.ok() != whole.complete) std::abort();
    if (parsed) {
        if (parsed->size() != whole.parts.size()) std::abort();
        for (std::size_t i = 0; i < parsed->size(); ++i) {
            const FormPart& part = (*parsed)[i];
            if (!part.content.empty() && (part.content.data() < body.data() ||
                                          part.content.data() + part.content.size() > body.data() + body.size()))
                std::abort();
            if (part.content != whole.parts[i].content || part.name != whole.parts[i].head.name) std::abort();
        }
    }
    for (const Part& part : whole.parts)
        if (part.head.filename) check_file_name(*part.head.filename);

    check_received(content_type, body, cuts(seed, body.size()), whole);
    return 0;
}
