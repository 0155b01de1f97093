// The developer scene: keys that switch the mode (1 Blitz, 2 Endless), start a
// new game (N), toggle item making (I), arm the bomb in Endless (B, through the
// HUD toggle's checks) and show the frame read-out (F), with a key legend at the
// bottom of the canvas that shows only on request (H).
#pragma once
#include "platform/Scene.hpp"

class Assembly;

class DevScene {
public:
    // With `legend`, the (hidden) legend is built under `canvasRoot`, which owns it.
    DevScene(Assembly& assembly, gt::Node* canvasRoot, bool legend);

    bool LegendShown() const { return _legend && _legend->ActiveSelf(); }

    // Reads this frame's keys; called between input and the engine's frame, so a
    // new game never starts in the middle of the board's own update.
    void BeforeFrame();

private:
    void RefreshLegend();

    Assembly& _assembly;
    gt::Node* _legend = nullptr;
    int _legendState = -1;
};
