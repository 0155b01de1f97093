// The vibration device the haptic manager drives: a rumble motor where the
// backend found one, a recorder in the headless backend, nothing otherwise.
// Installed and removed by the backend on the main thread.
#pragma once
#include <functional>

namespace gt::Haptics {

using Device = std::function<void(long milliseconds)>;

// Replaces the device (null: none). Returns the previous one.
Device SetDevice(Device device);
bool HasDevice();
// Vibrates for `milliseconds` (0 stops a running vibration); does nothing without a device.
void Rumble(long milliseconds);

} // namespace gt::Haptics
