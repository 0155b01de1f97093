// The advertisement on screen: the full-screen ad panel drawn above every popup
// on the interface, and kept counting (on game time, so a paused game pauses the
// ad). While it is up every press goes to it and none reaches the board or the
// popups under it; its close button, and the back key (the UI manager asks it
// first), close it.
//
// Lifetime: builds its widgets in a layer of the interface (which owns them); the
// panel must outlive the layer, and the layer the interface.
#pragma once
#include "platform/Behaviour.hpp"
#include "services/ads/AdPanel.hpp"

namespace gt::ui {
class Button;
class Root;
class Text;
class Widget;
} // namespace gt::ui

class AdLayer : public gt::Behaviour, public IAdPanelView {
public:
    static constexpr int LayerOrder = 1000;

    AdLayer(gt::ui::Root& ui, AdPanel& panel);
    ~AdLayer() override;
    AdLayer(const AdLayer&) = delete;
    AdLayer& operator=(const AdLayer&) = delete;

    void Update() override;

    void OnAdPanelOpened(const AdPanel& panel) override;
    void OnAdPanelChanged(const AdPanel& panel) override;
    void OnAdPanelClosed() override;

    AdPanel& Panel() const { return _panel; }
    gt::ui::Widget& Root() const { return *_root; }
    gt::ui::Button& CloseButton() const { return *_close; }
    gt::ui::Text& Countdown() const { return *_countdown; }

private:
    void Refresh(const AdPanel& panel);

    AdPanel& _panel;
    gt::ui::Widget* _root = nullptr;
    gt::ui::Text* _tag = nullptr;
    gt::ui::Text* _headline = nullptr;
    gt::ui::Text* _body = nullptr;
    gt::ui::Text* _countdown = nullptr;
    gt::ui::Button* _close = nullptr;
};
