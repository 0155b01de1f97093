// Text fields: editing, typing and the caret.
#include "platform/ui/TextField.hpp"

#include "platform/Graphics.hpp"
#include "platform/Input.hpp"
#include "platform/ui/Picture.hpp"
#include "platform/ui/Root.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/Theme.hpp"

#include <cmath>

namespace gt::ui {

namespace {
// Edits a UTF-8 value at its end from the typed text and keys that Tick reads each frame.
// BeginEdit, Commit and Cancel all switch state through SetEditing, which keeps the editing flag,
// the global text capture, the caret and the callback in step. Show rebuilds the label and the
// caret's place from the value, so a change of value has to be followed by it.
constexpr float kPadding = 24;
constexpr float kBlinkPeriod = 1.0f;

bool IsContinuation(char c) {
    // Bytes of the form 10xxxxxx continue a character; counting the others counts characters.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
} // namespace

std::size_t Utf8Length(std::string_view text) {
    std::size_t n = 0;
    for (const char c : text)
        if (!IsContinuation(c)) ++n;
    return n;
}

std::string_view Utf8DropLast(std::string_view text) {
    if (text.empty()) return text;
    std::size_t end = text.size() - 1;
    // Walks back over continuation bytes to the lead byte: for "a" followed by a two-byte
    // character, end goes from 2 to 1 and "a" remains.
    while (end > 0 && IsContinuation(text[end]))
        --end;
    return text.substr(0, end);
}

TextField::TextField(Root& root, std::string name, std::size_t maxCharacters)
    : Widget(root, std::move(name)), _max(maxCharacters) {
    raycastTarget = true;
    SetSize({360, 80});
    _well = Add<Picture>("Well", theme::art::PanelInset);
    _well->Stretch();
    _text = Add<Text>("Value", std::string_view{}, theme::TextStyle::Body);
    _text->SetAlign(TextAlign::Left);
    _text->SetShrinkToFit(true);
    _caret = Add<Picture>("Caret", theme::art::Dim);
    _caret->SetColor(theme::palette::Ink);
    _caret->SetActive(false);
    root.WantTicks(*this);
    Relayout();
}

TextField::~TextField() {
    // The capture is global and would outlive the field, keeping the typing keys from everything
    // else.
    if (_editing) Input::SetTextCapture(false);
}

void TextField::OnLayout() {
    if (!_text) return;
    _text->Stretch(kPadding, 8, kPadding, 8);
    Show();
}

void TextField::SetValue(std::string_view value) {
    // The character limit applies to typing only; a value set here is taken at its full length.
    _value = value;
    Show();
}

void TextField::BeginEdit() {
    if (_editing || !IsInteractable()) return;
    _before = _value;
    SetEditing(true);
}

void TextField::Commit() {
    if (!_editing) return;
    // The edit is closed before the callback runs, so onSubmit sees a field that is no longer
    // editing and may set a value or begin again.
    SetEditing(false);
    if (onSubmit) onSubmit(_value);
}

void TextField::Cancel() {
    if (!_editing) return;
    // Restored first, because SetEditing redraws the field and then calls onEditingChanged.
    _value = _before;
    SetEditing(false);
}

void TextField::SetEditing(bool on) {
    _editing = on;
    _blink = 0;
    Input::SetTextCapture(on);
    Show();
    if (onEditingChanged) onEditingChanged(on);
}

void TextField::OnPointerDown(const PointerEvent&) {
    _held = true;
}

bool TextField::OnPointerUp(const PointerEvent& e) {
    // A click needs both the press and the release on the field; a cancelled pointer clears the
    // held flag, so a later release does not count.
    const bool click = _held && e.inside && IsInteractable();
    _held = false;
    return click;
}

void TextField::Activate() {
    // Pressed or Enter with the focus: starts an edit; Enter during one ends it.
    if (_editing)
        Commit();
    else
        BeginEdit();
}

void TextField::Tick(float dt) {
    if (!_editing) return;
    if (!IsVisible()) {
        Cancel(); // the field went away with its screen
        return;
    }
    bool changed = false;
    for (std::string_view typed = Input::TypedText(); !typed.empty();) {
        // One character at a time; control characters are never typed into a field.
        std::size_t n = 1;
        // Takes the continuation bytes along with their lead byte, so the limit below cannot cut a
        // character in half.
        while (n < typed.size() && IsContinuation(typed[n]))
            ++n;
        const std::string_view ch = typed.substr(0, n);
        typed.remove_prefix(n);
        if (static_cast<unsigned char>(ch[0]) < 0x20 || ch[0] == 0x7f) continue;
        // Counted in characters, not bytes. Once the field is full, the rest of this frame's
        // typing is dropped.
        if (Utf8Length(_value) >= _max) break;
        _value += ch;
        changed = true;
    }
    if (Input::KeyDown(Key::Backspace) && !_value.empty()) {
        _value.resize(Utf8DropLast(_value).size());
        changed = true;
    }
    if (changed) {
        // Restarting the blink keeps the caret lit while the text is changing.
        _blink = 0;
        Show();
    }
    // Enter ends the edit, unless the interface already gave it to the focused widget.
    if (Input::KeyDown(Key::Enter) && !GetRoot().KeyConsumed(Key::Enter)) {
        Commit();
        // Leaves before the blink code, which would switch the caret that Commit just hid back on.
        return;
    }
    _blink += dt;
    const bool on = std::fmod(_blink, kBlinkPeriod) < kBlinkPeriod * 0.6f;
    if (_caret->ActiveSelf() != on) _caret->SetActive(on);
}

void TextField::Show() {
    if (!_text) return;
    _text->SetText(_value);
    if (!_caret) return;
    _caret->SetActive(_editing);
    if (!_editing) return;
    // The caret stands right after the last character.
    const float h = _text->ShownFontSize();
    int w = 0, ph = 0;
    float textWidth = 0;
    const float scale = Canvas::Scale();
    // Measured in screen pixels and divided back into canvas units: size 32 at scale 1.5 is
    // measured at 48, and a width of 150 pixels becomes 100 units.
    const int pixels = static_cast<int>(std::lround(h * scale));
    if (!_value.empty() && pixels > 0 && MeasureText(_value, pixels, true, &w, &ph))
        textWidth = static_cast<float>(w) / scale;
    const float maxX = Size().x - 2 * kPadding;
    // The text width is capped at the padded width so that a long value cannot push the caret out;
    // a width of 100 puts it at 24 + 100 + 3 = 127.
    _caret->Place(Align::Left, {4, h * 1.1f}, {kPadding + std::min(textWidth, maxX) + 3, 0});
}

} // namespace gt::ui
