// Vibration: a request for N milliseconds, skipped while the player has switched
// vibration off. A desktop has no vibrator; the backend may hand in a rumble
// function (a game controller, a phone bridge). Every request that passes the
// setting is recorded, so tests and the headless run can see what was asked.
//
// Lifetime: the first instance becomes Inst until it is destroyed.
#pragma once
#include <functional>

class HapticManager {
public:
    HapticManager();
    ~HapticManager();
    HapticManager(const HapticManager&) = delete;
    HapticManager& operator=(const HapticManager&) = delete;

    static inline HapticManager* Inst = nullptr;

    // Vibrates for `_ms` milliseconds unless Data says vibration is off; a new
    // request replaces a running one.
    void Enter(long _ms);
    // Stops a running vibration, whatever the setting.
    void Cancel();

    // Backend hooks; empty means no device.
    std::function<void(long ms)> rumble;
    std::function<void()> stopRumble;

    long LastMs() const { return _lastMs; }     // 0 before the first request
    int RequestCount() const { return _count; } // requests that passed the setting
    int CancelCount() const { return _cancels; }

private:
    long _lastMs = 0;
    int _count = 0;
    int _cancels = 0;
};
