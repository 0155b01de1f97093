// The Blitz panel of the HUD: the game's countdown as a bar and an "m:ss" text,
// turning red for the last ten seconds, with a blinking ring for the last five.
// Opening it starts the Blitz music.
#pragma once
#include "flow/HudWidgets.hpp"
#include "flow/Warnings.hpp"
#include "platform/Math.hpp"
#include "platform/Scene.hpp"

#include <memory>

class BlitzModeUI {
public:
    // Builds the panel under `parent` (the HUD root, which owns it); starts closed.
    explicit BlitzModeUI(gt::Node* parent);

    void Init(bool isAddTime); // back to the normal countdown colour
    void Enter();
    void Exit();
    void GameEnd();
    // The time left in seconds; a negative time changes nothing on the panel.
    void SetTimer(float time);

    bool IsOpen() const { return _panel->ActiveSelf(); }
    Warning5s& Warning() { return *_warningRound_5s; }

    gt::Node* _panel = nullptr;
    hud::Gauge _timerSd;           // 0 to 1
    gt::Node* _timerImg = nullptr; // the bar's fill
    gt::Node* _timerTxt = nullptr;
    gt::Node* _warningTimer_10s = nullptr;
    std::unique_ptr<Warning5s> _warningRound_5s;
    gt::Color _timerColor_Defalt{0, 0.9f, 1, 1};
    gt::Color _timerColor_10s{1, 0, 0, 1};
};
