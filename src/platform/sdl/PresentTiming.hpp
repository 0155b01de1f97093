// Whether presenting a frame really waits for the display. A renderer may claim to wait for the
// vertical blank and not do it (SDL 2.26's software renderer always claims it; its X11 present
// returns at once), so the window times presents that follow one another and trusts only what it
// measured: a present that waits takes most of a refresh, one that does not a millisecond or so.
//
// Plain value type, main thread only.
#pragma once
#include <array>
#include <string>

namespace gt {

class PresentTiming {
public:
    static constexpr int kSamples = 24;

    // `displayHz`: the refresh rate the display reports (60 when it reports none).
    explicit PresentTiming(double displayHz);

    // Adds how long one present took, in seconds. The first few are not counted (the window is
    // still being mapped, a driver may queue a few frames before it blocks).
    void Add(double seconds);
    bool Known() const { return _count >= kSamples; }
    // Known, and the presents took long enough to be waiting for the display.
    bool Waits() const { return Known() && Median() >= WaitingPresent(); }
    double Median() const;
    double DisplayHz() const { return _displayHz; }
    // One line for the log: what was measured and the pace the game keeps (`ownPace` frames a
    // second when the presents do not hold it).
    std::string Describe(double ownPace) const;

private:
    // Half a refresh, at least 2 ms: a present that waits for the next vertical blank right after
    // the last one waits a refresh less the frame's own work.
    double WaitingPresent() const;

    static constexpr int kSkipped = 4;
    double _displayHz;
    std::array<double, kSamples> _samples{};
    int _skipped = 0;
    int _count = 0;
};

} // namespace gt
