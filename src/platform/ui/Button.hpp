// A button: a face (the button's art) carrying a label and an optional icon.
// A press that starts and ends on the button clicks it; pressed, the face dips
// (smaller and darker) and follows the pointer in and out; a press that ends
// elsewhere clicks nothing. Not interactable, it greys out and takes no presses
// (they still do not reach the board). Enter clicks it when it has the focus.
#pragma once
#include "platform/ui/Listeners.hpp"
#include "platform/ui/Widget.hpp"

#include <functional>
#include <string_view>

namespace gt::ui {

class Picture;
class Text;

enum class ButtonStyle {
    Primary,   // green: the way forward (play, retry, OK)
    Secondary, // blue: the other choices
    Danger,    // coral: leaving, declining
    Round,     // a round blank for an icon (pause, settings, ranking, shop, sound)
    Close,     // the round close cross of popups
    Plain,     // no face: a label (or icon) that can be pressed
};

class Button : public Widget {
public:
    using Listener = Listeners<>::Listener;

    Button(Root& root, std::string name, ButtonStyle style = ButtonStyle::Primary,
           std::string_view label = {});

    Picture& Face() const { return *_face; }
    Text& Label() const { return *_label; }
    Picture& Icon() const { return *_icon; }
    void SetLabel(std::string_view text);
    // Interface art shown in the middle of the face; empty hides the icon.
    void SetIcon(std::string_view art);
    void SetFaceArt(std::string_view art);

    // Listeners run in the order they were added, on every click.
    void AddListener(Listener listener);
    void RemoveAllListeners();
    // Clicks the button as a press and release would (nothing when not interactable).
    void Click();
    bool IsPressed() const { return _shownPressed; }
    // How far the face dips when pressed: its scale and the shade it darkens to.
    void SetPressFeedback(float scale, float shade);

    // The pointer went down on the button, and the press ended (clicked or not).
    std::function<void()> onPointerDown, onPointerUp;

    bool Focusable() const override { return true; }
    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerDrag(const PointerEvent& e) override;
    bool OnPointerUp(const PointerEvent& e) override;
    void OnPointerCancel() override;
    void Activate() override;

protected:
    void OnLookChanged() override;

private:
    void ShowPressed(bool pressed);

    ButtonStyle _style;
    Picture* _face = nullptr;
    Text* _label = nullptr;
    Picture* _icon = nullptr;
    Listeners<> _listeners;
    bool _held = false;
    bool _shownPressed = false;
    float _pressScale = 0.92f;
    float _pressShade = 0.82f;
};

} // namespace gt::ui
