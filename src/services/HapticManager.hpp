// Vibration: a request for N milliseconds, skipped while the player has switched
// vibration off. The device is the backend's (a controller's rumble on the
// desktop, a recorder in the headless backend); with none, a request is only
// recorded. Every request that passes the setting is recorded, so tests and
// the headless run can see what was asked.
//
// Lifetime: the first instance of a world becomes Inst until it is destroyed. The
// device must outlive the manager.
// Inst contract: per world, optional: every caller checks it, and without it
// nothing vibrates.
#pragma once
#include "platform/Haptics.hpp"
#include "platform/World.hpp"

class HapticManager {
public:
    // `device` may be null: no vibration device.
    explicit HapticManager(gt::IHaptics* device = nullptr);
    ~HapticManager();
    HapticManager(const HapticManager&) = delete;
    HapticManager& operator=(const HapticManager&) = delete;

    static inline gt::WorldSlot<HapticManager> Inst;

    // Vibrates for `_ms` milliseconds unless Data says vibration is off; a new
    // request replaces a running one.
    void Enter(long _ms);
    // Stops a running vibration, whatever the setting.
    void Cancel();

    bool HasDevice() const { return _device && _device->HasDevice(); }
    long LastMs() const { return _lastMs; }     // 0 before the first request
    int RequestCount() const { return _count; } // requests that passed the setting
    int CancelCount() const { return _cancels; }

private:
    gt::IHaptics* _device;
    long _lastMs = 0;
    int _count = 0;
    int _cancels = 0;
};
