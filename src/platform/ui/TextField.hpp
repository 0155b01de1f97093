// A one-line text field: shows its value on an inset well; pressed (or Enter
// while it has the focus) it starts editing: the typed characters go in at the
// end, Backspace takes the last character out, a caret blinks, and Enter (or
// Commit) ends the edit and tells `onSubmit` the new text. Cancel puts the old
// value back. While it edits, the typing keys reach nothing else (see
// Input::SetTextCapture).
#pragma once
#include "platform/ui/Widget.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace gt::ui {

class Picture;
class Text;

class TextField : public Widget {
public:
    TextField(Root& root, std::string name, std::size_t maxCharacters);
    ~TextField() override;

    void SetValue(std::string_view value);
    std::string_view Value() const { return _value; }
    bool IsEditing() const { return _editing; }

    void BeginEdit();
    // Ends the edit and tells onSubmit the text as typed (it may refuse it and SetValue back).
    void Commit();
    // Ends the edit and puts the value from before it back.
    void Cancel();

    std::function<void(const std::string&)> onSubmit;
    std::function<void(bool editing)> onEditingChanged;

    Text& Label() const { return *_text; }

    bool Focusable() const override { return true; }
    void OnPointerDown(const PointerEvent& e) override;
    bool OnPointerUp(const PointerEvent& e) override;
    void OnPointerCancel() override { _held = false; }
    void Activate() override;
    void Tick(float dt) override;

protected:
    void OnLayout() override;

private:
    void Show();
    void SetEditing(bool on);

    std::size_t _max;
    std::string _value, _before;
    bool _editing = false, _held = false;
    float _blink = 0;
    Picture* _well = nullptr;
    Text* _text = nullptr;
    Picture* _caret = nullptr;
};

// The number of characters (code points) of UTF-8 text.
std::size_t Utf8Length(std::string_view text);
// `text` without its last character.
std::string_view Utf8DropLast(std::string_view text);

} // namespace gt::ui
