// PNG decoding through libpng's simplified reader, which keeps all state in the
// call (safe on the download thread) and reports the header before decoding.
#include "platform/Image.hpp"

#include <fmt/format.h>
#include <png.h>

#include <cstring>

namespace gt {

DecodedImage DecodePng(std::string_view bytes, int maxWidth, int maxHeight) {
    DecodedImage out;
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < sizeof kSignature || std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0) {
        out.error = ImageDecodeError::NotPng;
        out.detail = "not a PNG file";
        return out;
    }

    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        out.error = ImageDecodeError::Corrupt;
        out.detail = fmt::format("unreadable PNG header: {}", png.message);
        png_image_free(&png);
        return out;
    }
    if (png.width == 0 || png.height == 0 || png.width > static_cast<png_uint_32>(maxWidth) ||
        png.height > static_cast<png_uint_32>(maxHeight)) {
        out.error = ImageDecodeError::TooLarge;
        out.detail =
            fmt::format("{} x {} pixels, more than {} x {}", png.width, png.height, maxWidth, maxHeight);
        png_image_free(&png);
        return out;
    }

    png.format = PNG_FORMAT_RGBA;
    auto image = std::make_shared<Image>();
    image->width = static_cast<int>(png.width);
    image->height = static_cast<int>(png.height);
    image->rgba.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image->rgba.data(), 0, nullptr)) {
        out.error = ImageDecodeError::Corrupt;
        out.detail = fmt::format("damaged PNG data: {}", png.message);
        png_image_free(&png);
        return out;
    }
    // A warning (an unknown chunk, a doubtful gamma) still leaves a whole picture.
    png_image_free(&png);
    out.image = std::move(image);
    return out;
}

} // namespace gt
