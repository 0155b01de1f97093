// The picture drawn where art is missing or cannot be drawn: a magenta and
// near-black checkerboard that nobody takes for game art, made in code so that
// it needs no file of its own.
#pragma once
#include "platform/Image.hpp"
#include "platform/Math.hpp"

namespace gt {

// 16 x 16 pixels of 4 x 4 squares, opaque.
const Image& PlaceholderImage();

// The checkerboard's two colours.
inline constexpr Color PlaceholderLight{1.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color PlaceholderDark{0.1f, 0.0f, 0.1f, 1.0f};

} // namespace gt
