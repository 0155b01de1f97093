// Colour frame and spark pattern of a splash.
#include "presentation/fx/FireworkSplash.hpp"

#include "presentation/fx/FxManager.hpp"

#include <cmath>
#include <numbers>

void FireworkSplash::OnInit(eColor _color) {
    index = static_cast<float>(ToInt(_color) + 1);
    startFrame = index / static_cast<float>(FrameCount);
    _blockTint = FxTintOf(_color);
    if (_sparkTravel.empty())
        for (const FxPart& p : parts)
            _sparkTravel.push_back(p.travel);
}

void FireworkSplash::OnEnter() {
    // The golden angle spreads consecutive bursts evenly without any randomness.
    // Sparks are turned a little further on every burst, so neighbours never look stamped.
    const int burst = owner ? owner->NextBurst() : 0;
    const float turn = static_cast<float>(burst % 360) * 137.5f * std::numbers::pi_v<float> / 180.0f;
    const float cs = std::cos(turn), sn = std::sin(turn);
    for (std::size_t i = 0; i < parts.size() && i < _sparkTravel.size(); ++i) {
        const gt::Vector2 t = _sparkTravel[i];
        parts[i].travel = {t.x * cs - t.y * sn, t.x * sn + t.y * cs};
        parts[i].rotation = static_cast<float>(i) * 37.0f;
    }
}
