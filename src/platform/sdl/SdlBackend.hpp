// The real backend: a resizable, hi-DPI aware SDL window with its renderer, the
// frame loop (fixed 1/60 s logical steps out of measured time, vsync, paused
// while the window is minimised, as a phone pauses a backgrounded app), mouse
// and touch input, the per-user prefs folder and a rumble device when one is
// attached.
//
// Lifetime: one per process, bound to the world that is current when it is made,
// which it steps. Construct before anything that loads textures and destroy
// after it; it sets the world's screen to the drawable size while it lives.
#pragma once
#include "platform/Scene.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace gt {

class IHaptics;
class Renderer;
class World;

class SdlBackend {
public:
    struct Options {
        int width = 450; // window points; portrait 9:16
        int height = 800;
        bool vsync = true;
        int maxFps = 0;              // frames drawn a second at most; 0: one per step (60)
        double quitAfterSeconds = 0; // wall-clock seconds until the loop ends by itself; 0: never
        std::string title = "Gemtide";
        // The measured time in seconds, read once per drawn frame; SDL's
        // performance counter when empty. Tests inject it, and `sleep` with it.
        std::function<double()> clock;
        std::function<void(double seconds)> sleep;
    };

    explicit SdlBackend(Options options);
    ~SdlBackend();
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    // False when no window or renderer could be made, or when there is no display
    // and SDL would fall back to an off-screen driver that shows nothing (the
    // reason was logged). An off-screen driver asked for by name in
    // SDL_VIDEODRIVER is used, with a log line saying so.
    bool Ok() const;
    Renderer* GetRenderer() const;

    void SetScene(const Node* worldRoot, const Node* canvasRoot);

    // Runs until the window is closed, Quit is called or the quit timer ends.
    // Each drawn frame: the events that arrived since the last frame are applied,
    // then as many 1/60 s steps as the measured time holds (at most four; beyond
    // that the game slows), each `beforeStep` then the engine's step, the scene
    // drawn within the last of them. Input edges belong to the first step that
    // runs after them. `onResize` runs before a frame whenever the drawable size
    // changed (the world's screen already updated).
    void Run(const std::function<void()>& beforeStep, const std::function<void()>& onResize);
    void Quit();

    // SDL's per-user folder for the player record (ends with a separator); empty
    // when SDL could not provide one.
    const std::string& PrefsFolder() const { return _prefsFolder; }
    // The same folder, known before any backend exists (made when missing).
    static std::string UserPrefsFolder();
    bool HasRumble() const;
    // The vibration device (a controller's rumble when one is attached); null if SDL did not start.
    IHaptics* Haptics() const;
    // Frames run (passes that ran steps), logical steps run (for the end-to-end check's summary)
    // and frames drawn (under a frame rate cap, fewer than run; a frame where nothing changed is
    // drawn, but not presented).
    std::uint64_t FramesRun() const { return _framesRun; }
    std::uint64_t FramesDrawn() const { return _framesDrawn; }
    std::uint64_t StepsRun() const { return _stepsRun; }
    // Frames presented so far.
    std::uint64_t FramesPresented() const { return _framesPresented; }

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
    Options _options;
    std::string _prefsFolder;
    std::uint64_t _framesRun = 0;
    std::uint64_t _framesDrawn = 0;
    std::uint64_t _stepsRun = 0;
    std::uint64_t _framesPresented = 0;
    World* _world = nullptr;
};

} // namespace gt
