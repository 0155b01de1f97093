// Gemtide sound synthesiser: turns a Song into mono samples at 44.1 kHz.
// Loops are rendered circularly (tails of the last bar ring into the first, effects run until
// they settle), so a looping clip has no seam to click at.
#pragma once

#include "Recipe.hpp"

#include <vector>

namespace synth {

// Samples in [-1, 1], already normalised to the song's peak target.
std::vector<float> RenderSong(const Song& song);

} // namespace synth
