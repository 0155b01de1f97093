// The base of every modal window. A popup of the main scene sits on the UI
// manager's stack of open popups while it is open: the board takes no touch while
// the stack holds anything, and the back key closes the popup on top. Popups are
// scene objects opened and closed many times, never created during play.
//
// The stack holds each open popup exactly once, in the order they were opened
// (the latest on top). Closing a popup takes that popup off the stack wherever it
// is, so a popup closed from under another one never takes the other's entry with it.
//
// A popup made of interface widgets pops in when it opens (its panel rises into
// place over the shade, on the interface clock, so also over a paused game) and
// is gone at once when it closes.
//
// Lifetime: the display object belongs to the scene and must outlive the popup.
// A popup destroyed while open leaves the stack.
#pragma once
#include "platform/Scene.hpp"

namespace gt::ui {
class Widget;
}

// The scene a popup is part of: only the main scene's popups use the stack (the
// title scene's message shows and hides on its own).
enum class ePopupScene { Main, Other };

class APopup {
public:
    virtual ~APopup();
    APopup(const APopup&) = delete;
    APopup& operator=(const APopup&) = delete;

    // True from Enter until Exit.
    bool IsEnter = false;

    // Opens the popup above every popup already open. Opening a popup that is
    // already open brings it to the top.
    void Enter();
    // Closes the popup; closing a closed popup does nothing.
    virtual void Exit();
    // The back key reached this popup (it is on top). By default the popup closes
    // through Exit alone, so no close button's callback runs; a popup whose caller
    // waits for an answer gives that answer instead.
    virtual void OnBackKey() { Exit(); }

    gt::Node* Display() const { return _display; }
    ePopupScene Scene() const { return _scene; }

protected:
    // `display` is the popup's scene object (null: nothing to show or hide).
    explicit APopup(gt::Node* display, ePopupScene scene = ePopupScene::Main);
    // The display, once the popup has laid it out; `panel` is the part that pops in.
    void SetDisplay(gt::Node* display, gt::ui::Widget* panel);

private:
    void PopIn();
    void StopPopIn();

    gt::Node* _display;
    gt::ui::Widget* _panel = nullptr;
    gt::Vector2 _panelHome{};
    static constexpr float PopInRise = 70; // reference units the panel rises while it pops in
    ePopupScene _scene;
};
