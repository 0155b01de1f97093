// A decoded picture in memory (downloaded icons), and the PNG reader that makes
// one. Decoding is safe on any thread; it refuses a picture larger than the
// caller's bounds before it decodes a single row, so a tiny file that claims a
// huge picture costs nothing.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gt {

// Straight (not premultiplied) RGBA, 4 bytes per pixel, rows top to bottom, no padding.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

enum class ImageDecodeError { None, NotPng, TooLarge, Corrupt };

struct DecodedImage {
    std::shared_ptr<const Image> image; // null unless error is None
    ImageDecodeError error = ImageDecodeError::None;
    std::string detail; // what was wrong, for the log
};

// Reads a PNG file held in `bytes`. Pictures wider than `maxWidth` or taller than
// `maxHeight` are refused from their header.
DecodedImage DecodePng(std::string_view bytes, int maxWidth, int maxHeight);

} // namespace gt
