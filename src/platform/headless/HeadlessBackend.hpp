// The deterministic backend: a fixed frame step, scripted pointer and keys, an
// off-screen software renderer that can write PNG screenshots, haptics recorded
// instead of felt, and a throw-away prefs folder. Needs no display and no audio.
//
// Lifetime: one at a time. It sets gt::Screen to its size for as long as it lives
// (restoring the previous values afterwards) and installs its renderer as the
// active one; destroy it after everything that holds textures (the atlases).
#pragma once
#include "platform/Haptics.hpp"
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

class HeadlessBackend {
public:
    struct Options {
        int width = 720; // pixels
        int height = 1280;
        float step = 1.0f / 60.0f;
        // A fresh temporary prefs folder (removed again on destruction) instead of
        // keeping the player record in memory.
        bool tempPrefsFolder = false;
    };

    HeadlessBackend();
    explicit HeadlessBackend(Options options);
    ~HeadlessBackend();
    HeadlessBackend(const HeadlessBackend&) = delete;
    HeadlessBackend& operator=(const HeadlessBackend&) = delete;

    // False when the off-screen surface could not be made (then nothing is drawn).
    bool Ok() const;
    Renderer* GetRenderer() const;

    void SetScene(const Node* worldRoot, const Node* canvasRoot);
    void SetScript(InputScript script);
    const InputScript& Script() const;

    // One frame: input edges cleared, this frame's scripted events applied,
    // `beforeStep` (a bot, a test probe), then the engine's frame of `step`
    // seconds; the scene is drawn inside it when `draw` is set.
    enum class Draw { Yes, No };
    void Step(const std::function<void()>& beforeStep = {}, Draw draw = Draw::Yes);
    // Frames stepped so far; the next Step is this frame number in the script.
    std::uint64_t FrameIndex() const { return _frame; }
    float StepSeconds() const { return _options.step; }

    // The last drawn frame.
    bool SavePng(const std::string& path) const;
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
    const Node* _world = nullptr;
    const Node* _canvas = nullptr;
    std::uint64_t _frame = 0;
    std::string _prefsFolder;
    RecordedHaptics _haptics;
    int _savedWidth = 0, _savedHeight = 0;
    float _savedPixelScale = 1.0f;
};

} // namespace gt
