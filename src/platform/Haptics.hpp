// The vibration device the haptic manager drives. The SDL backend gives a game
// controller's rumble or a force-feedback device's where one is attached; the
// headless backend records what was asked instead of feeling it.
//
// Lifetime: owned by the backend, main thread only.
#pragma once
#include <string>
#include <vector>

namespace gt {

class IHaptics {
public:
    virtual ~IHaptics() = default;
    // Whether a vibration would be felt (the device may come and go while running).
    virtual bool HasDevice() const = 0;
    // Vibrates for `milliseconds`; a new request replaces a running one; 0 or less stops.
    virtual void Rumble(long milliseconds) = 0;
    virtual void Stop() = 0;
};

// Every request kept in order, a stop as 0 milliseconds: the headless backend's device.
class RecordedHaptics : public IHaptics {
public:
    bool HasDevice() const override { return true; }
    void Rumble(long milliseconds) override { _requests.push_back(milliseconds > 0 ? milliseconds : 0); }
    void Stop() override { _requests.push_back(0); }
    const std::vector<long>& Requests() const { return _requests; }

private:
    std::vector<long> _requests;
};

} // namespace gt
