#pragma once
// A kept drawing is the canvas's own picture: a PNG file of exactly its 1280 × 800
// pixels, so that it shows pixel for pixel at any scale and its size does not grow
// with the number of strokes. A file may come from elsewhere (a lesson archive), so
// it is checked whole before the page is given it.
#include "models/expected.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrova::lesson {

inline constexpr int drawing_width = 1280;
inline constexpr int drawing_height = 800;
// Four bytes a pixel uncompressed are about 4 MiB: a PNG of the canvas is never
// larger than that and a little more.
inline constexpr std::size_t largest_drawing_file = std::size_t{16} << 20;

// Whether the bytes are a whole PNG of the canvas's size: the signature, every
// chunk's checksum, the header first and the end last, and image data that inflates
// to exactly the picture's rows. The reason when not.
models::Status check_drawing_picture(std::string_view bytes);

// The bytes of a "data:image/png;base64," address, as the canvas gives its picture.
models::Expected<std::string> picture_of_data_address(std::string_view address);
// The address the page shows the bytes from.
std::string data_address_of_picture(std::string_view bytes);

}  // namespace kestrova::lesson
