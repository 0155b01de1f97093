// A plain drawing of the ad panel with the scene graph: an opaque backdrop over
// the whole canvas, the ad's card with its headline and text, the countdown and
// a close button. Presses reach it through PressAt (canvas units), so whoever
// owns the input decides when the panel sees them.
//
// Lifetime: builds its objects under `canvas` (which owns them) and must be
// destroyed before the panel it draws; both live on the main thread.
#pragma once
#include "platform/Math.hpp"
#include "services/ads/AdPanel.hpp"

namespace gt {
class Node;
}

class AdPanelView : public IAdPanelView {
public:
    AdPanelView(gt::Node* canvas, AdPanel& panel);
    ~AdPanelView() override;
    AdPanelView(const AdPanelView&) = delete;
    AdPanelView& operator=(const AdPanelView&) = delete;

    void OnAdPanelOpened(const AdPanel& panel) override;
    void OnAdPanelChanged(const AdPanel& panel) override;
    void OnAdPanelClosed() override;

    // A press at `canvasPoint` while the panel is up: the close button closes it.
    // True when the panel took the press (every press while it is up: the game
    // under it gets none).
    bool PressAt(gt::Vector2 canvasPoint);

    gt::Node* Root() const { return _root; }
    gt::Node* CountdownText() const { return _countdown; }

    static constexpr gt::Vector2 CloseButtonCentre{0.0f, -300.0f};
    static constexpr gt::Vector2 CloseButtonSize{260.0f, 88.0f};

private:
    void Refresh(const AdPanel& panel);

    AdPanel& _panel;
    gt::Node* _root = nullptr;
    gt::Node* _tag = nullptr;
    gt::Node* _headline = nullptr;
    gt::Node* _body = nullptr;
    gt::Node* _body2 = nullptr;
    gt::Node* _countdown = nullptr;
};
