// A main scene without the board's content: the art atlases, motion tuning, player
// data, haptics, the HUD, the UI manager, the blitz system and a board owner, all
// headless, plus a record of every sound the flow asks for.
#pragma once
#include "board/BlockMotionController.hpp"
#include "board/GameManager.hpp"
#include "flow/BlitzSystem.hpp"
#include "flow/GameUI.hpp"
#include "platform/Engine.hpp"
#include "platform/Prefs.hpp"
#include "platform/Scene.hpp"
#include "player/Data.hpp"
#include "popups/UIManager.hpp"
#include "presentation/atlas/AtlasManager.hpp"
#include "presentation/sound/SoundBridge.hpp"
#include "services/HapticManager.hpp"

#include <gtest/gtest.h>

#include <vector>

struct FlowScene {
    AtlasManager atlas; // before the HUD, whose pictures it names
    BlockMotionController motion;
    gt::MemoryPrefs prefs;
    Data data{prefs};
    HapticManager haptics;
    gt::Node canvas{"Canvas"};
    GameUI ui{&canvas};
    UIManager uiManager{&ui};
    BlitzSystem blitz{ui.Root()};
    gt::Node boardRoot{"Board"};
    GameManager gm{&boardRoot, &blitz};
    std::vector<bridge::SoundCall> sounds;

    FlowScene() {
        canvas.space = gt::Space::Canvas;
        data.LoadGameData();
        bridge::SetSoundProbe([this](const bridge::SoundCall& c) { sounds.push_back(c); });
    }
    ~FlowScene() { bridge::SetSoundProbe(nullptr); }

    static void Step(int frames = 1, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < frames; ++i)
            gt::Engine::Step(dt);
    }
    // Steps whole frames until at least `seconds` of frame time have passed.
    static void StepSeconds(float seconds, float dt = 1.0f / 60.0f) {
        Step(static_cast<int>(seconds / dt + 0.999f), dt);
    }

    int CountOf(bridge::SoundCall::Kind kind, bridge::Sound s) const {
        int n = 0;
        for (const auto& c : sounds)
            n += (c.kind == kind && c.sound == s) ? 1 : 0;
        return n;
    }
};
