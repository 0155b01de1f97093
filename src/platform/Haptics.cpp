// The installed vibration device.
#include "platform/Haptics.hpp"

#include <utility>

namespace gt::Haptics {
namespace {
// Keeps one callable in a function-local static, built on first use; SetDevice swaps it and
// returns the previous one, and Rumble ignores requests while it is empty.
Device& Slot() {
    static Device device;
    return device;
}
} // namespace

Device SetDevice(Device device) {
    return std::exchange(Slot(), std::move(device));
}
bool HasDevice() {
    return static_cast<bool>(Slot());
}
void Rumble(long milliseconds) {
    if (auto& d = Slot()) d(milliseconds);
}

} // namespace gt::Haptics
