// Developer read-out of the smoothed frame time and rate, drawn in cyan at the
// top-left corner over everything else. Shown or hidden from the developer scene.
#pragma once
#include "platform/Behaviour.hpp"
#include "platform/Graphics.hpp"

#include <string_view>

class FrameChecker : public gt::Behaviour, public gt::OverlayClient {
public:
    // Measures interface time, which runs while the game is paused.
    FrameChecker() : gt::Behaviour(gt::TimeDomain::Interface) {}
    // Exponential moving average of the frame time, weight 0.1 per frame.
    void Update() override;
    void OnGUI() override;

    void SetVisible(bool visible) { overlayEnabled = visible; }
    bool Visible() const { return overlayEnabled; }

    // "16.7ms (60fps)": the current read-out. The view stays valid until the next call.
    std::string_view Text();

    float _deltaTime = 0.0f;

private:
    char _buffer[48] = {};
};
