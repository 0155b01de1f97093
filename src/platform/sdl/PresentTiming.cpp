// The present samples, their median, the threshold between waiting and not, and the log line.
#include "platform/sdl/PresentTiming.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace gt {

// Gathers present times and judges by their median whether presents wait for the display. Add()
// drops the first 4, keeps the next 24 and ignores later ones, so the verdict then stays fixed.
PresentTiming::PresentTiming(double displayHz) : _displayHz(displayHz > 0 ? displayHz : 60.0) {}

void PresentTiming::Add(double seconds) {
    if (_skipped < kSkipped) {
        ++_skipped;
        return;
    }
    if (_count < kSamples) _samples[static_cast<std::size_t>(_count++)] = seconds;
}

double PresentTiming::Median() const {
    if (_count == 0) return 0;
    std::array<double, kSamples> s = _samples;
    // Sorts a copy, and only its filled part, as unused zeros would lower the median; 24 samples
    // give index 12.
    std::sort(s.begin(), s.begin() + _count);
    return s[static_cast<std::size_t>(_count / 2)];
}

double PresentTiming::WaitingPresent() const {
    // At 60 Hz this is about 8.3 ms; above 250 Hz the 2 ms floor applies.
    return std::max(0.002, 0.5 / _displayHz);
}

std::string PresentTiming::Describe(double ownPace) const {
    const double ms = Median() * 1000.0;
    if (Waits())
        return fmt::format("Presents wait for the display: {:.1f} ms each (display {:.0f} Hz)", ms,
                           _displayHz);
    return fmt::format("Presents do not wait for the display ({:.2f} ms each, display {:.0f} Hz): the game "
                       "keeps its own pace of {:.0f} frames a second",
                       ms, _displayHz, ownPace);
}

} // namespace gt
