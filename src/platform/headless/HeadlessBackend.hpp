// The deterministic backend: a fixed frame step, scripted pointer and keys, an
// off-screen software renderer that can write PNG screenshots, haptics recorded
// instead of felt, and a throw-away prefs folder. Needs no display and no audio.
//
// Lifetime: one per world, built and destroyed in that world (the current one
// when it is made), which it steps. It sets the world's screen to its size for as
// long as it lives (restoring the previous values afterwards) and installs its
// renderer as the world's active one; destroy it after everything that holds
// textures (the atlases).
#pragma once
#include "platform/FileSystem.hpp"
#include "platform/Haptics.hpp"
#include "platform/Input.hpp"
#include "platform/Math.hpp"
#include "platform/Scene.hpp"
#include "platform/headless/InputScript.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gt {

class Renderer;
class World;

class HeadlessBackend {
public:
    struct Options {
        int width = 720; // pixels
        int height = 1280;
        float step = 1.0f / 60.0f;
        // A fresh temporary prefs folder (removed again on destruction) instead of
        // keeping the player record in memory.
        bool tempPrefsFolder = false;
        // Off: no renderer at all, so nothing is drawn and art makes no textures
        // (simulations, servers); the game plays exactly the same.
        bool drawing = true;
        // Draw only what changed since the last frame, as the window does (benchmarks
        // of steady frames); off: every frame is drawn whole.
        bool retained = false;
    };

    HeadlessBackend();
    explicit HeadlessBackend(Options options);
    ~HeadlessBackend();
    HeadlessBackend(const HeadlessBackend&) = delete;
    HeadlessBackend& operator=(const HeadlessBackend&) = delete;

    // False when drawing was asked for and the off-screen surface could not be made,
    // or a temporary prefs folder was asked for and none could be made.
    bool Ok() const;
    bool Draws() const;
    Renderer* GetRenderer() const;

    void SetScene(const Node* worldRoot, const Node* canvasRoot);
    void SetScript(InputScript script);
    const InputScript& Script() const;

    // One frame: input edges cleared, this frame's scripted events applied,
    // `beforeStep` (a bot, a test probe), then the engine's frame of `step`
    // seconds; the scene is drawn inside it when `draw` is set.
    enum class Draw { Yes, No };
    void Step(const std::function<void()>& beforeStep = {}, Draw draw = Draw::Yes);
    World& GetWorld() const { return *_world; }
    // Frames stepped so far; the next Step is this frame number in the script.
    std::uint64_t FrameIndex() const { return _frame; }
    float StepSeconds() const { return _options.step; }

    // Writes the last drawn frame as a PNG file, atomically through `fs`; false
    // (and one log line) when it could not be encoded or written completely.
    bool SavePng(const std::string& path, FileSystem& fs = FileSystem::Real()) const;
    Color PixelAt(int x, int y) const;

    // Folder for the player record; empty when the record lives in memory.
    const std::string& PrefsFolder() const { return _prefsFolder; }
    // The recording vibration device, and every vibration asked of it in
    // milliseconds, in order (a stop as 0).
    RecordedHaptics& Haptics() { return _haptics; }
    const std::vector<long>& Rumbles() const { return _haptics.Requests(); }

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
    Options _options;
    InputScript _script;
    const Node* _worldRoot = nullptr;
    const Node* _canvasRoot = nullptr;
    std::uint64_t _frame = 0;
    std::string _prefsFolder;
    RecordedHaptics _haptics;
    bool _prefsFailed = false;
    World* _world = nullptr;
    ScreenState _savedScreen;
};

} // namespace gt
