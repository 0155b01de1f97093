// The real backend: a resizable, hi-DPI aware SDL window with its renderer, the
// frame loop (measured frame time, vsync, paused while the window is minimised,
// as a phone pauses a backgrounded app), mouse and touch input, the per-user
// prefs folder and a rumble device when one is attached.
//
// Lifetime: one per process. Construct before anything that loads textures and
// destroy after it; it sets gt::Screen to the drawable size while it lives.
#pragma once
#include "platform/Scene.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace gt {

class IHaptics;
class Renderer;

class SdlBackend {
public:
    struct Options {
        int width = 450; // window points; portrait 9:16
        int height = 800;
        bool vsync = true;
        double quitAfterSeconds = 0; // wall-clock seconds until the loop ends by itself; 0: never
        std::string title = "Gemtide";
    };

    explicit SdlBackend(Options options);
    ~SdlBackend();
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    // False when no window or renderer could be made (the reason was logged).
    bool Ok() const;
    Renderer* GetRenderer() const;

    void SetScene(const Node* worldRoot, const Node* canvasRoot);

    // Runs frames until the window is closed, Quit is called or the quit timer
    // ends. Each frame: input edges cleared and this frame's events applied,
    // `beforeStep`, then the engine's frame with the scene drawn. `onResize` runs
    // before a frame whenever the drawable size changed (gt::Screen already updated).
    void Run(const std::function<void()>& beforeStep, const std::function<void()>& onResize);
    void Quit();

    // SDL's per-user folder for the player record (ends with a separator); empty
    // when SDL could not provide one.
    const std::string& PrefsFolder() const { return _prefsFolder; }
    bool HasRumble() const;
    // The vibration device (a controller's rumble when one is attached); null if SDL did not start.
    IHaptics* Haptics() const;
    // Frames actually run (for the end-to-end check's summary).
    std::uint64_t FramesRun() const { return _framesRun; }

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
    Options _options;
    std::string _prefsFolder;
    std::uint64_t _framesRun = 0;
};

} // namespace gt
