// The placeholder picture's pixels.
#include "platform/Placeholder.hpp"

#include <cmath>
#include <cstdint>

namespace gt {

// The picture is built on the first call and kept in a function-local static, so every caller
// shares one Image and initialisation runs once even with several threads.
const Image& PlaceholderImage() {
    static const Image image = [] {
        Image im;
        im.width = im.height = 16;
        im.rgba.resize(16 * 16 * 4);
        const auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(v * 255.0f)); };
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // Integer division picks the square: x = 5, y = 2 gives 1 + 0, odd, so dark.
                const Color& c = ((x / 4 + y / 4) % 2 == 0) ? PlaceholderLight : PlaceholderDark;
                std::uint8_t* p = &im.rgba[static_cast<std::size_t>(y * 16 + x) * 4];
                p[0] = byte(c.r);
                p[1] = byte(c.g);
                p[2] = byte(c.b);
                p[3] = 255;
            }
        return im;
    }();
    return image;
}

} // namespace gt
