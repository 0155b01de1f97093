// The now-and-then pulse of a button.
#include "presentation/ui/ButtonAnimDirection.hpp"

#include "platform/Frame.hpp"
#include "platform/Random.hpp"
#include "platform/ui/Widget.hpp"

// Update runs two timers in turn, _activeTimer through the pause and then _animTimer along the
// curve, and zeroes both for the next round, while SetEnabled switches this on or off and draws
// the length of the pause.
gt::Curve ButtonAnimDirection::DefaultPulse() {
    return gt::Curve{{0.0f, 1.0f}, {0.25f, 1.12f}, {0.5f, 0.96f}, {0.75f, 1.04f}, {1.0f, 1.0f}};
}

ButtonAnimDirection::ButtonAnimDirection(gt::ui::Widget* mainRtm, gt::Curve animCurve)
    : gt::Behaviour(gt::TimeDomain::Interface), _mainRtm(mainRtm), _animCurve(std::move(animCurve)) {}

void ButtonAnimDirection::SetEnabled(bool on) {
    _isEnter = on;
    if (on) {
        // A new pause each time, from the presentation stream: the game's own numbers never move.
        _activeTime = gt::Random::Presentation().Range(5.0f, 10.0f);
        return;
    }
    Rest();
}

void ButtonAnimDirection::Rest() {
    if (_mainRtm) _mainRtm->SetScale(1.0f);
}

void ButtonAnimDirection::Update() {
    if (!_isEnter) return;
    const float dt = gt::Frame::DeltaTime();
    if (_activeTimer < _activeTime) {
        _activeTimer += dt;
        return;
    }
    if (_animTimer < 1.0f) {
        _animTimer += dt;
        // The timer moves first, so the last frame can evaluate past 1 (0.99 + 0.02 = 1.01); Rest
        // sets the exact size one frame later.
        if (_mainRtm) _mainRtm->SetScale(_animCurve.Evaluate(_animTimer));
        return;
    }
    Rest();
    _activeTimer = 0.0f;
    _animTimer = 0.0f;
}
