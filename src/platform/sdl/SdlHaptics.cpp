// SDL rumble: picking the device, hot-plug, and the rumble calls.
#include "platform/sdl/SdlHaptics.hpp"

#include "platform/Log.hpp"

#include <SDL.h>

#include <algorithm>

namespace gt {

namespace {

// Both motors at about two thirds: felt clearly without rattling a pad off the desk.
constexpr Uint16 kMotorStrength = 0xA000;
// SDL's simple haptic rumble takes a strength from 0 to 1, not 16 bits. 0xA000 of 0xFFFF is about
// 0.63, so both kinds of device shake about equally hard.
constexpr float kHapticStrength = 0.6f;

} // namespace

SdlHaptics::SdlHaptics() {
    // On failure _started stays false, which makes OpenFirstDevice return at once and keeps the
    // destructor from quitting subsystems that never started.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC) != 0) {
        Log("Vibration: no controller support ({}); vibration requests are only counted", SDL_GetError());
        return;
    }
    _started = true;
    OpenFirstDevice();
    if (!HasDevice()) Log("Vibration: no rumble device attached; vibration requests are only counted");
}

SdlHaptics::~SdlHaptics() {
    // The device handles belong to the subsystems, so they are closed before those quit.
    Close();
    if (_started) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC);
}

bool SdlHaptics::HasDevice() const {
    return _controller || _haptic;
}

void SdlHaptics::OpenFirstDevice() {
    // A device in use is kept: plugging in a second pad changes nothing until the first is
    // removed.
    if (!_started || HasDevice()) return;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i)) continue;
        SDL_GameController* gc = SDL_GameControllerOpen(i);
        if (!gc) continue;
        if (!SDL_GameControllerHasRumble(gc)) {
            SDL_GameControllerClose(gc);
            continue;
        }
        _controller = gc;
        // The loop's i is only a position in the current device list, while removal events carry
        // the instance id, so that is what is stored.
        _controllerId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
        const char* name = SDL_GameControllerName(gc);
        _name = name ? name : "game controller";
        Log("Vibration: rumble through {}", _name);
        return;
    }
    for (int i = 0; i < SDL_NumHaptics(); ++i) {
        SDL_Haptic* h = SDL_HapticOpen(i);
        if (!h) continue;
        // SDL needs the rumble effect initialised before SDL_HapticRumblePlay can play it.
        if (SDL_HapticRumbleSupported(h) != SDL_TRUE || SDL_HapticRumbleInit(h) != 0) {
            SDL_HapticClose(h);
            continue;
        }
        _haptic = h;
        const char* name = SDL_HapticName(i);
        _name = name ? name : "haptic device";
        Log("Vibration: rumble through {}", _name);
        return;
    }
}

void SdlHaptics::Close() {
    if (_controller) SDL_GameControllerClose(_controller);
    if (_haptic) SDL_HapticClose(_haptic);
    _controller = nullptr;
    _controllerId = -1;
    _haptic = nullptr;
    _name.clear();
}

void SdlHaptics::HandleEvent(const SDL_Event& e) {
    if (e.type == SDL_CONTROLLERDEVICEADDED) {
        OpenFirstDevice();
    } else if (e.type == SDL_CONTROLLERDEVICEREMOVED && _controller && e.cdevice.which == _controllerId) {
        Log("Vibration: {} was removed", _name);
        // Close comes first because OpenFirstDevice does nothing while a device is held, and after
        // the log line because it clears _name.
        Close();
        OpenFirstDevice();
    }
}

void SdlHaptics::Rumble(long milliseconds) {
    if (milliseconds <= 0) return Stop();
    // 8000 becomes 5000. Zero and negatives were turned away above; cast to Uint32, -1 would pass
    // as a huge duration.
    const auto ms = static_cast<Uint32>(std::min(milliseconds, MaxMilliseconds));
    if (_controller)
        SDL_GameControllerRumble(_controller, kMotorStrength, kMotorStrength, ms);
    else if (_haptic)
        SDL_HapticRumblePlay(_haptic, kHapticStrength, ms);
}

void SdlHaptics::Stop() {
    if (_controller)
        SDL_GameControllerRumble(_controller, 0, 0, 0);
    else if (_haptic)
        SDL_HapticRumbleStop(_haptic);
}

} // namespace gt
