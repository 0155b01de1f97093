// Buttons: styles, press feedback and click semantics.
#include "platform/ui/Button.hpp"

#include "platform/ui/Picture.hpp"
#include "platform/ui/Root.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/Theme.hpp"

namespace gt::ui {

namespace {

// Builds a button from a face picture that holds an icon and a label, and turns pointer events
// into a pressed look and clicks. `_held` says a press began here, while `_shownPressed` says the
// face looks pressed, which changes as the pointer leaves and returns. OnPointerUp only reports
// whether the press was a click; the listeners run in Activate, which Click also uses. Scaling
// goes through the root's animations, and shading through OnLookChanged.
std::string_view FaceArt(ButtonStyle s) {
    switch (s) {
    case ButtonStyle::Primary:
        return theme::art::ButtonPrimary;
    case ButtonStyle::Secondary:
        return theme::art::ButtonSecondary;
    case ButtonStyle::Danger:
        return theme::art::ButtonDanger;
    case ButtonStyle::Round:
        return theme::art::ButtonRound;
    case ButtonStyle::Close:
        return theme::art::ButtonClose;
    case ButtonStyle::Plain:
        return {};
    }
    return {};
}

// The rim of a label matches the deep shade of its button.
Color LabelRim(ButtonStyle s) {
    switch (s) {
    case ButtonStyle::Primary:
        return theme::palette::LeafDeep;
    case ButtonStyle::Secondary:
    case ButtonStyle::Round:
        return theme::palette::SkyDeep;
    case ButtonStyle::Danger:
    case ButtonStyle::Close:
        return theme::palette::CoralDeep;
    case ButtonStyle::Plain:
        return theme::palette::Ink;
    }
    return theme::palette::Ink;
}

} // namespace

Button::Button(Root& root, std::string name, ButtonStyle style, std::string_view label)
    : Widget(root, std::move(name)), _style(style) {
    raycastTarget = true;
    SetSize({theme::size::ButtonWidth, theme::size::ButtonHeight});
    _face = Add<Picture>("Face", FaceArt(style));
    _face->Stretch();
    const bool round = style == ButtonStyle::Round || style == ButtonStyle::Close;
    _face->SetPreserveAspect(round);
    // Icon and label are children of the face, so they shrink and spring back with it while the
    // button itself keeps its size.
    _icon = _face->Add<Picture>("Icon");
    _icon->SetPreserveAspect(true);
    _icon->Stretch(22, 22, 22, 26);
    _icon->SetActive(false);
    // The label sits a little above the middle: the face's lower edge is its thickness.
    _label = _face->Add<Text>("Label", label, theme::TextStyle::Label);
    _label->Stretch(26, 8, 26, 18);
    _label->SetShrinkToFit(true);
    _label->SetOutline(true, LabelRim(style));
}

void Button::SetLabel(std::string_view text) {
    _label->SetText(text);
}

void Button::SetIcon(std::string_view art) {
    _icon->SetArt(art);
    _icon->SetActive(!art.empty());
}

void Button::SetFaceArt(std::string_view art) {
    _face->SetArt(art);
}

void Button::AddListener(Listener listener) {
    _listeners.Add(std::move(listener));
}

void Button::RemoveAllListeners() {
    _listeners.RemoveAll();
}

void Button::SetPressFeedback(float scale, float shade) {
    _pressScale = scale;
    _pressShade = shade;
}

void Button::Click() {
    if (!IsInteractable()) return;
    Activate();
}

// Repeated calls with the same state return early, so dragging does not restart the animation.
// Each change replaces the running scale and starts from the size reached so far, so a quick
// release springs back from a half-finished dip. OutBack overshoots full size before settling.
void Button::ShowPressed(bool pressed) {
    if (pressed == _shownPressed) return;
    _shownPressed = pressed;
    if (pressed)
        _root->Anim().Scale(*_face, _pressScale, theme::motion::Press, Ease::OutQuad);
    else
        _root->Anim().Scale(*_face, 1.0f, theme::motion::Press * 2.5f, Ease::OutBack);
    OnLookChanged();
}

void Button::OnPointerDown(const PointerEvent&) {
    _held = true;
    ShowPressed(true);
    if (onPointerDown) onPointerDown();
}

void Button::OnPointerDrag(const PointerEvent& e) {
    if (_held) ShowPressed(e.inside);
}

// The click is decided before `_held` is cleared. A button disabled during the press gives no
// click, but it still loses its pressed look and onPointerUp still runs.
bool Button::OnPointerUp(const PointerEvent& e) {
    const bool click = _held && e.inside && IsInteractable();
    _held = false;
    ShowPressed(false);
    if (onPointerUp) onPointerUp();
    return click;
}

void Button::OnPointerCancel() {
    _held = false;
    ShowPressed(false);
    if (onPointerUp) onPointerUp();
}

void Button::Activate() {
    if (!IsInteractable()) return;
    if (!_held && !_shownPressed) {
        // A click without a pointer (Enter, a script) still shows the dip.
        _root->Anim().Scale(*_face, _pressScale, theme::motion::Press, Ease::OutQuad);
        // The delay equals the length of the dip, so both can be queued together: the return takes
        // its starting scale, and replaces the dip if that still runs, only when it begins.
        _root->Anim().Scale(*_face, 1.0f, theme::motion::Press * 2.5f, Ease::OutBack, theme::motion::Press);
    }
    _listeners.Invoke();
}

void Button::OnLookChanged() {
    const float base = IsInteractable() ? 1.0f : theme::rules::Disabled.r;
    // The two factors multiply, so an enabled button at the default press shade gets 1.0 * 0.82 =
    // 0.82 in red, green and blue, while the tint's alpha is kept.
    const float shade = _shownPressed ? _pressShade : 1.0f;
    _face->tint = {base * shade, base * shade, base * shade, _face->tint.a};
    _face->SetColor(_color);
}

} // namespace gt::ui
