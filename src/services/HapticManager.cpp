// Vibration requests, gated by the player's setting.
#include "services/HapticManager.hpp"

#include "player/Data.hpp"

HapticManager::HapticManager(gt::IHaptics* device) : _device(device) {
    if (!Inst) Inst = this;
}

HapticManager::~HapticManager() {
    if (Inst == this) Inst = nullptr;
}

// With no Data instance the request goes through. Count and duration are recorded before the
// device is tried, so they change even without one.
void HapticManager::Enter(long _ms) {
    if (Data::Inst && Data::Inst->IsHapticOff()) return;
    _lastMs = _ms;
    ++_count;
    if (_device) _device->Rumble(_ms);
}

void HapticManager::Cancel() {
    ++_cancels;
    if (_device) _device->Stop();
}
