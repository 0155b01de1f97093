// The Endless panel of the HUD: how many matches the board still offers, the
// bombs in hand and the toggle that arms the bomb. Opening it starts the
// Endless music.
#pragma once
#include "flow/Warnings.hpp"
#include "platform/Math.hpp"
#include "platform/Scene.hpp"

#include <memory>

class EndlessModeUI {
public:
    // Builds the panel under `parent` (the HUD root, which owns it); starts closed.
    explicit EndlessModeUI(gt::Node* parent);

    void Enter();
    void Exit();
    void GameEnd();
    void SetMatchCount(int cnt);
    void SetBombCount(int cnt);
    // Sets the toggle without running its handler, then arms or disarms the bomb.
    void SetBombToggleValue(bool isOn);
    void SetBombTgColor(bool enable);
    void ChangeGameState(bool useBooster);

    // The player tapped the toggle (ignored while it is not interactable).
    void TapBombToggle();

    bool IsOpen() const { return _panel->ActiveSelf(); }
    // Where the bomb plate (the toggle) lies on the canvas, for its press area.
    static constexpr gt::Vector2 BombPlatePosition{170, -565};
    static constexpr gt::Vector2 BombPlateSize{250, 104};
    WarningMatchCount& Warning() { return *_warning; }
    bool ToggleIsOn() const { return _toggleOn; }
    bool ToggleInteractable() const { return _toggleInteractable; }

    gt::Node* _panel = nullptr;
    gt::Node* _toggleImg = nullptr;  // the toggle's background
    gt::Node* _toggleMark = nullptr; // shown while the toggle is on
    gt::Node* _bombImg = nullptr;
    gt::Node* _bombCntTxt = nullptr;
    gt::Node* _matchCntTxt = nullptr;
    gt::Color _disableColor{0.6f, 0.6f, 0.6f, 1};
    gt::Color _enableColor{1, 1, 1, 1};
    std::unique_ptr<WarningMatchCount> _warning;

private:
    // The toggle's change handler: a tap that cannot arm the bomb now flips back.
    void OnBombToggleChanged(bool isOn);
    // Sets the toggle; with `notify`, every registered handler runs.
    void SetToggle(bool isOn, bool notify);

    bool _toggleOn = false;
    bool _toggleInteractable = true;
    int _toggleHandlers = 0; // registrations of OnBombToggleChanged
};
