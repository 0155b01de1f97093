// The advertisement on screen: keeps the full-screen ad panel counting (on game
// time, so a paused game pauses the ad) and draws it above every popup. While it
// is up every press goes to it and none reaches the board or the popups under it;
// the back key closes it (the UI manager asks it first).
//
// Lifetime: builds its view under `canvas` (which owns the objects); the panel
// must outlive the layer.
#pragma once
#include "platform/Behaviour.hpp"
#include "services/ads/AdPanel.hpp"
#include "services/ads/AdPanelView.hpp"

namespace gt {
class Node;
}

class AdLayer : public gt::Behaviour {
public:
    AdLayer(gt::Node* canvas, AdPanel& panel);

    void Update() override;

    AdPanel& Panel() const { return _panel; }
    AdPanelView& View() { return _view; }

private:
    AdPanel& _panel;
    AdPanelView _view;
};
