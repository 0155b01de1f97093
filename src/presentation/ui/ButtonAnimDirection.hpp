// A button that pulses now and then to draw the eye (the lobby's play buttons):
// after a pause of 5 to 10 seconds, drawn anew each time it is enabled, its face
// scales along a curve for one second, then rests at its own size and waits
// again. Runs on interface time, so it keeps pulsing over a paused game.
//
// Lifetime: the widget must outlive the component, or be unset first (SetTarget(nullptr)).
#pragma once
#include "platform/Behaviour.hpp"
#include "platform/Curve.hpp"

namespace gt::ui {
class Widget;
}

class ButtonAnimDirection : public gt::Behaviour {
public:
    // The pulse every button gets unless the screen gives it another: up, a
    // little under, and back to its size within the second.
    static gt::Curve DefaultPulse();

    explicit ButtonAnimDirection(gt::ui::Widget* mainRtm, gt::Curve animCurve = DefaultPulse());

    // The button shows (true) or goes (false). Enabled, it draws a new pause;
    // disabled, it stops where it is and its face goes back to its own size (a
    // button hidden mid-pulse is never left swollen), keeping its timers.
    void SetEnabled(bool on);
    void SetTarget(gt::ui::Widget* mainRtm) { _mainRtm = mainRtm; }

    void Update() override;

    gt::ui::Widget* _mainRtm;
    gt::Curve _animCurve;
    float _activeTime = 2.0f; // seconds between pulses
    float _activeTimer = 0.0f;
    float _animTimer = 0.0f;
    bool _isEnter = false;

private:
    void Rest();
};
