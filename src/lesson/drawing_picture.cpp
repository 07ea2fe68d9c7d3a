/*
 * Checks that a drawing's bytes are a whole PNG of the one allowed size, and turns such bytes into
 * a base64 data address and back. The check walks the chunks in file order: the header chunk fixes
 * the pixel layout, which gives the exact inflated size, and image data is then inflated piece by
 * piece against that size without keeping pixels. The two address functions work on bytes alone
 * and check no PNG structure, so decoded bytes still need the check. Failures come back as values
 * with a reason, and the first one found ends the work.
 */
#include "lesson/drawing_picture.hpp"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <optional>

namespace kestrova::lesson {
namespace {

using models::Failure;

constexpr std::string_view png_signature("\x89PNG\r\n\x1a\n", 8);
constexpr std::string_view data_address_head = "data:image/png;base64,";
constexpr std::string_view base64_digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Needs four bytes from at on; callers check the length first. The cast to unsigned char matters:
// a byte of 0xff in a signed char would otherwise widen to 0xffffffff and spoil the higher bytes.
// Bytes 00 00 01 02 give 258.
std::uint32_t big_endian(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bit_depth = 0;
    int color_type = 0;
    bool interlaced = false;
};

// Samples a pixel has for each colour type the format knows; none for another.
std::optional<int> channels_of(int color_type, int bit_depth) {
    auto depth_in = [bit_depth](std::initializer_list<int> depths) {
        for (int depth : depths)
            if (depth == bit_depth) return true;
        return false;
    };
    // A pair outside these cases gives no count, which read_header uses to refuse the file. Type 3
    // has one sample because a pixel is an index into the palette.
    switch (color_type) {
    case 0: return depth_in({1, 2, 4, 8, 16}) ? std::optional(1) : std::nullopt;
    case 2: return depth_in({8, 16}) ? std::optional(3) : std::nullopt;
    case 3: return depth_in({1, 2, 4, 8}) ? std::optional(1) : std::nullopt;
    case 4: return depth_in({8, 16}) ? std::optional(2) : std::nullopt;
    case 6: return depth_in({8, 16}) ? std::optional(4) : std::nullopt;
    default: return std::nullopt;
    }
}

// Rows are padded to whole bytes and led by one filter byte: 10 pixels of 1 bit take 1 + (10 + 7)
// / 8 = 3 bytes. An empty interlace pass has no rows at all, so without the zero check a pass of
// no width would still be counted one byte per row.
std::uint64_t rows_bytes(std::uint64_t width, std::uint64_t height, std::uint64_t bits_per_pixel) {
    if (width == 0 || height == 0) return 0;
    return height * (1 + (width * bits_per_pixel + 7) / 8);
}

// The inflated size of the image data: each row with its filter byte, per pass when
// interlaced.
std::uint64_t raw_size(const Header& header, int channels) {
    const std::uint64_t bits = static_cast<std::uint64_t>(channels) * static_cast<std::uint64_t>(header.bit_depth);
    if (!header.interlaced) return rows_bytes(header.width, header.height, bits);
    constexpr std::array<std::array<std::uint32_t, 4>, 7> passes = {{
        {0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2},
    }};
    std::uint64_t total = 0;
    // Each pass starts at x0, y0 and takes every dx-th column and dy-th row, rounded up: a width
    // of 10 gives the first pass (10 - 0 + 7) / 8 = 2 columns. The comparison guards the unsigned
    // subtraction, which would wrap for an image narrower than x0.
    for (const auto& [x0, y0, dx, dy] : passes) {
        const std::uint64_t width = header.width > x0 ? (header.width - x0 + dx - 1) / dx : 0;
        const std::uint64_t height = header.height > y0 ? (header.height - y0 + dy - 1) / dy : 0;
        total += rows_bytes(width, height, bits);
    }
    return total;
}

models::Expected<Header> read_header(std::string_view data) {
    if (data.size() != 13) return Failure{"заголовок PNG не той длины"};
    Header header;
    header.width = big_endian(data, 0);
    header.height = big_endian(data, 4);
    header.bit_depth = static_cast<unsigned char>(data[8]);
    header.color_type = static_cast<unsigned char>(data[9]);
    if (data[10] != 0 || data[11] != 0 || (data[12] != 0 && data[12] != 1)) return Failure{"неизвестный способ сжатия PNG"};
    header.interlaced = data[12] == 1;
    // Fixed dimensions also bound raw_size, and with it how much image data will be inflated.
    if (header.width != drawing_width || header.height != drawing_height)
        return Failure{"рисунок не " + std::to_string(drawing_width) + " × " + std::to_string(drawing_height) + ": " +
                       std::to_string(header.width) + " × " + std::to_string(header.height)};
    if (!channels_of(header.color_type, header.bit_depth)) return Failure{"неизвестный вид пикселей PNG"};
    return header;
}

// Inflates the image data as it comes, keeping nothing but the count.
class ImageData {
public:
    // The zeroed stream_ makes zlib use its own allocator. ready_ records whether there is a state
    // for the destructor to free.
    ImageData() { ready_ = ::inflateInit(&stream_) == Z_OK; }
    ~ImageData() {
        if (ready_) ::inflateEnd(&stream_);
    }
    // zlib's state points back to its z_stream, and a copy would free the same state twice.
    ImageData(const ImageData&) = delete;
    ImageData& operator=(const ImageData&) = delete;

    // Called once per IDAT chunk, in file order; the compressed stream runs on across chunk
    // borders, so stream_ and the count persist between calls. most is the limit for the total,
    // not for this piece.
    models::Status add(std::string_view piece, std::uint64_t most) {
        if (!ready_) return Failure{"не удалось начать распаковку PNG"};
        if (ended_) return piece.empty() ? models::Status{} : Failure{"данные PNG после конца сжатого потока"};
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
        stream_.avail_in = static_cast<uInt>(piece.size());
        std::array<Bytef, 16384> out{};
        // Used-up input does not end the loop: inflate may still hold output that did not fit into
        // out. It is called again until it reports the stream's end or that it can make no
        // progress.
        while (stream_.avail_in > 0 || !ended_) {
            stream_.next_out = out.data();
            stream_.avail_out = static_cast<uInt>(out.size());
            const int result = ::inflate(&stream_, Z_NO_FLUSH);
            inflated_ += out.size() - stream_.avail_out;
            // Tested after each buffer, so a small file that inflates hugely is dropped at most
            // 16384 bytes past the limit.
            if (inflated_ > most) return Failure{"данные PNG больше рисунка"};
            if (result == Z_STREAM_END) {
                ended_ = true;
                if (stream_.avail_in > 0) return Failure{"данные PNG после конца сжатого потока"};
                break;
            }
            if (result == Z_BUF_ERROR && stream_.avail_in == 0) break;  // wants the next chunk
            if (result != Z_OK) return Failure{"сжатые данные PNG повреждены"};
        }
        return {};
    }
    [[nodiscard]] bool ended() const { return ended_; }
    [[nodiscard]] std::uint64_t inflated() const { return inflated_; }

private:
    z_stream stream_{};
    bool ready_ = false;
    bool ended_ = false;
    std::uint64_t inflated_ = 0;
};

}  // namespace

models::Status check_drawing_picture(std::string_view bytes) {
    if (bytes.size() > largest_drawing_file) return Failure{"файл рисунка слишком велик"};
    if (!bytes.starts_with(png_signature)) return Failure{"не PNG"};
    std::optional<Header> header;
    int channels = 0;
    bool palette = false;
    bool image_data_seen = false;
    bool image_data_over = false;
    ImageData image_data;
    std::size_t at = png_signature.size();
    while (true) {
        // at never passes the end, so the subtraction cannot wrap. The 12 bytes are a chunk's
        // length, type and checksum, four each, around its data.
        if (bytes.size() - at < 12) return Failure{"PNG оборван"};
        const std::uint32_t length = big_endian(bytes, at);
        // Compared with what is left rather than added to at, so that a huge length cannot
        // overflow.
        if (length > bytes.size() - at - 12) return Failure{"PNG оборван"};
        const std::string_view type = bytes.substr(at + 4, 4);
        const std::string_view data = bytes.substr(at + 8, length);
        // The checksum covers type and data, but not the length field.
        const auto checksum = static_cast<std::uint32_t>(
            ::crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + at + 4), static_cast<uInt>(length + 4)));
        if (checksum != big_endian(bytes, at + 8 + length)) return Failure{"контрольная сумма части PNG не сходится"};
        at += 12 + static_cast<std::size_t>(length);
        if (!header) {
            if (type != "IHDR") return Failure{"PNG начинается не с заголовка"};
            auto read = read_header(data);
            if (!read) return Failure{read.reason()};
            header = *read;
            // Safe to dereference: read_header has already refused pairs without a channel count.
            channels = *channels_of(header->color_type, header->bit_depth);
            continue;
        }
        if (type == "IHDR") return Failure{"второй заголовок PNG"};
        if (type == "PLTE") palette = true;
        if (type == "IDAT") {
            if (image_data_over) return Failure{"данные PNG разорваны"};
            image_data_seen = true;
            if (auto added = image_data.add(data, raw_size(*header, channels)); !added) return added;
            continue;
        }
        // Image data chunks must follow one another; any other chunk after them closes the run,
        // and a later IDAT is refused.
        if (image_data_seen) image_data_over = true;
        if (type == "IEND") break;
    }
    if (at != bytes.size()) return Failure{"после конца PNG ещё данные"};
    if (header->color_type == 3 && !palette) return Failure{"PNG без палитры"};
    // Too much data was refused while inflating; this catches too little, a missing end of stream,
    // or none at all.
    if (!image_data_seen || !image_data.ended() || image_data.inflated() != raw_size(*header, channels))
        return Failure{"данные PNG не составляют рисунка"};
    return {};
}

models::Expected<std::string> picture_of_data_address(std::string_view address) {
    if (!address.starts_with(data_address_head)) return Failure{"не адрес рисунка PNG"};
    address.remove_prefix(data_address_head.size());
    std::array<int, 256> value_of{};
    // Zero is the value of the digit A, so foreign characters need a mark of their own.
    value_of.fill(-1);
    for (std::size_t i = 0; i < base64_digits.size(); ++i) value_of[static_cast<unsigned char>(base64_digits[i])] = static_cast<int>(i);
    while (address.ends_with('=')) address.remove_suffix(1);
    // One digit left over carries 6 bits, too few for a byte; two or three left over give one or
    // two bytes.
    if (address.size() % 4 == 1) return Failure{"адрес рисунка обрезан"};
    std::string bytes;
    bytes.reserve(address.size() / 4 * 3 + 3);
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : address) {
        const int value = value_of[static_cast<unsigned char>(c)];
        if (value < 0) return Failure{"в адресе рисунка чужой знак"};
        // Only the low count bits are still unread; older ones shift out at the top harmlessly.
        // For "TW", 19 and 22 make 1238 with count 12, and 1238 >> 4 is 77, the letter M. Bits
        // left at the end are dropped.
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<char>((bits >> count) & 0xff));
        }
    }
    return bytes;
}

std::string data_address_of_picture(std::string_view bytes) {
    std::string address(data_address_head);
    address.reserve(address.size() + (bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // The mask lets callers shift a group without clearing the digits above.
    auto digit = [](std::uint32_t value) { return base64_digits[value & 63]; };
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = (static_cast<unsigned char>(bytes[i]) << 16) |
                                    (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        for (int shift : {18, 12, 6, 0}) address.push_back(digit(group >> shift));
    }
    // One or two last bytes are filled up with zero bits, and = stands for the missing digits: "M"
    // is 77 << 16, giving 19 and 16, so "TQ==".
    if (const std::size_t left = bytes.size() - i; left > 0) {
        std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
        if (left == 2) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        address.push_back(digit(group >> 18));
        address.push_back(digit(group >> 12));
        address.push_back(left == 2 ? digit(group >> 6) : '=');
        address.push_back('=');
    }
    return address;
}

}  // namespace kestrova::lesson
