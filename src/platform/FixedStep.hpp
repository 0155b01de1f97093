// The window's logical clock: measured time accumulates and is spent in steps
// of exactly one step length (1/60 s), at most a few per drawn frame; time
// beyond that is dropped, so a machine that cannot keep up plays slower instead
// of jumping. A game is then a pure function of its seed and its inputs per step,
// whatever the display's rate.
#pragma once
#include <cmath>
#include <cstdint>

namespace gt {

class FixedStep {
public:
    static constexpr double DefaultStep = 1.0 / 60.0;
    static constexpr int DefaultMaxSteps = 4;

    explicit FixedStep(double step = DefaultStep, int maxStepsPerFrame = DefaultMaxSteps)
        : _step(step), _maxSteps(maxStepsPerFrame) {}

    // Adds `elapsed` seconds of measured time and returns how many steps to run now.
    int Advance(double elapsed) {
        if (!(elapsed > 0)) return 0; // negative, zero or not a number
        // A display's refresh wobbles by a fraction of a millisecond around whole
        // steps; counting that as whole steps keeps one step per refresh at 60 Hz.
        const double steps = elapsed / _step;
        const double whole = std::round(steps);
        if (whole >= 1 && std::abs(steps - whole) * _step < SnapTolerance) elapsed = whole * _step;
        _pending += elapsed;
        int n = static_cast<int>(std::floor(_pending / _step + 1e-9));
        if (n > _maxSteps) {
            // Too far behind: run the most a frame may, drop the rest but the phase.
            _dropped += _pending - _maxSteps * _step;
            n = _maxSteps;
            _pending = std::fmod(_pending, _step);
        } else {
            _pending -= n * _step;
        }
        if (_pending < 0) _pending = 0;
        return n;
    }

    // Forgets the time gathered so far (after a pause, the first frame back is an ordinary one).
    void Reset() { _pending = 0; }

    double Step() const { return _step; }
    // Measured time not yet spent, always less than one step.
    double Pending() const { return _pending; }
    // Seconds until the next step is due.
    double UntilNextStep() const { return _step - _pending; }
    // Measured time thrown away because the machine fell behind.
    double Dropped() const { return _dropped; }

private:
    static constexpr double SnapTolerance = 0.0005;
    double _step;
    int _maxSteps;
    double _pending = 0;
    double _dropped = 0;
};

} // namespace gt
