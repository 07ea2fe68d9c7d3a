/*
 * Builds a PNG in memory from a PngShape. png_picture makes the raw rows, deflates them as one
 * stream, and writes the signature, header, data chunks and end chunk in that order, each chunk
 * framed by png_chunk. The header and the rows are made from separate fields, so a test can have
 * them disagree.
 */
#pragma once
// PNG files made in the test, as a canvas gives them: 8-bit RGBA rows, each with its
// filter byte, deflated into one or more image data chunks.
#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::test {

inline void put_big_endian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xff));
}

// The length counts the data alone, while the checksum covers type and data together. An empty
// IEND is thus 12 bytes: length 0, type, checksum.
inline std::string png_chunk(std::string_view type, std::string_view data) {
    std::string chunk;
    put_big_endian(chunk, static_cast<std::uint32_t>(data.size()));
    std::string typed(type);
    typed += data;
    chunk += typed;
    put_big_endian(chunk, static_cast<std::uint32_t>(
                              ::crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
    return chunk;
}

// size goes in as the room available, the upper bound for this input, and comes out as the bytes
// written, to which the result is then cut.
inline std::string deflated(std::string_view raw) {
    uLongf size = ::compressBound(static_cast<uLong>(raw.size()));
    std::string out(size, '\0');
    if (::compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                    static_cast<uLong>(raw.size()), 6) != Z_OK)
        throw std::runtime_error("compress2");
    out.resize(size);
    return out;
}

// height reaches only the header and rows only the image data, so rows below height gives a
// picture cut short. color_type changes just the header byte; the rows keep four bytes a pixel.
// idat_pieces must be at least 1, as it is a divisor.
struct PngShape {
    std::uint32_t width = 1280;
    std::uint32_t height = 800;
    std::uint32_t rows = 800;   // rows actually given in the image data
    int color_type = 6;         // RGBA
    std::size_t idat_pieces = 1;
    std::uint8_t ink = 0x40;    // the value of every sample: different pictures, different files
};

inline std::string png_header(const PngShape& shape) {
    std::string header;
    put_big_endian(header, shape.width);
    put_big_endian(header, shape.height);
    header.push_back(8);
    header.push_back(static_cast<char>(shape.color_type));
    header.append(3, '\0');
    return header;
}

inline std::string png_picture(const PngShape& shape = {}) {
    const std::size_t row = 1 + std::size_t{shape.width} * 4;
    std::string raw;
    raw.reserve(row * shape.rows);
    for (std::uint32_t y = 0; y < shape.rows; ++y) {
        raw.push_back('\0');
        raw.append(row - 1, static_cast<char>(shape.ink + (y % 7)));
    }
    const std::string data = deflated(raw);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    png += png_chunk("IHDR", png_header(shape));
    // Adding 1 keeps the count of chunks within idat_pieces: 10 bytes in 3 pieces gives steps of
    // 4, so 4, 4 and 2. Very short data may give fewer chunks.
    const std::size_t piece = data.size() / shape.idat_pieces + 1;
    for (std::size_t at = 0; at < data.size(); at += piece) png += png_chunk("IDAT", std::string_view(data).substr(at, piece));
    png += png_chunk("IEND", "");
    return png;
}

}  // namespace kestrova::test
