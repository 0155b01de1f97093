// Vibration on the desktop through SDL: the rumble motors of the first game
// controller that has them, else a force-feedback device's rumble. Controllers
// plugged in or pulled out while the game runs are picked up from the events
// the backend passes on. With no device a request does nothing.
//
// Lifetime: main thread only; starts SDL's game-controller and haptic
// subsystems for as long as it lives.
#pragma once
#include "platform/Haptics.hpp"

#include <string>

union SDL_Event;
struct _SDL_GameController;
struct _SDL_Haptic;

namespace gt {

class SdlHaptics : public IHaptics {
public:
    SdlHaptics();
    ~SdlHaptics() override;
    SdlHaptics(const SdlHaptics&) = delete;
    SdlHaptics& operator=(const SdlHaptics&) = delete;

    bool HasDevice() const override;
    void Rumble(long milliseconds) override;
    void Stop() override;

    // Controller added or removed: opens or closes the rumble device. Other events are ignored.
    void HandleEvent(const SDL_Event& e);
    // The device's name; empty without one.
    const std::string& DeviceName() const { return _name; }

    // A request longer than this is held to it (a stuck motor would drain a pad's battery).
    static constexpr long MaxMilliseconds = 5000;

private:
    void OpenFirstDevice();
    void Close();

    bool _started = false;
    _SDL_GameController* _controller = nullptr;
    int _controllerId = -1; // the joystick instance id of _controller
    _SDL_Haptic* _haptic = nullptr;
    std::string _name;
};

} // namespace gt
