// A text in the type scale's styles (size, weight, colour, an ink rim and a drop
// shadow), aligned in its rectangle. The renderer draws it glyph by glyph at the
// exact size shown, so a changing text (a score, a clock) draws nothing new once
// its glyphs exist. Lines can wrap at the rectangle's width (they are centred),
// and a text that would overflow the rectangle can shrink to fit.
#pragma once
#include "platform/ui/Animation.hpp"
#include "platform/ui/Theme.hpp"
#include "platform/ui/Widget.hpp"

#include <string>
#include <string_view>

namespace gt::ui {

class Text : public Widget {
public:
    Text(Root& root, std::string name, std::string_view text = {},
         theme::TextStyle style = theme::TextStyle::Body);

    void SetText(std::string_view text);
    std::string_view Value() const { return _text; }
    // The number in the given format ("1,234,567" for Thousands), rounded to whole.
    void SetNumber(double value, NumberFormat format = NumberFormat::Thousands);

    // Size, weight, colour, rim and shadow of a style of the type scale.
    void SetStyle(theme::TextStyle style);
    void SetFontSize(float size);
    float FontSize() const { return _size; }
    void SetBold(bool bold);
    // The ink rim around the glyphs (its width follows the font size), in `color`.
    void SetOutline(bool on, Color color = theme::palette::Ink);
    // A soft shadow `drop` reference pixels under a rimmed text; 0: none.
    void SetShadow(float drop);
    void SetAlign(TextAlign align);
    void SetWrap(bool wrap);
    void SetShrinkToFit(bool on);

    // What is drawn: the text with its line breaks, at the font size after shrinking.
    std::string_view Shown() const { return text->text; }
    float ShownFontSize() const { return text->fontSize; }

    // Retyping (Animations::Retype): the characters of the new text replace the
    // old ones from the left as `progress` goes from 0 to 1.
    void PrepareRetype(std::string_view to);
    void BeginRetype();
    void ApplyRetype(float progress);

protected:
    void OnLayout() override;
    void OnLookChanged() override;
    void OnSortingOrderChanged() override;

private:
    // Lays the text into the rectangle: line breaks, the fitted size and the anchor.
    void Fit();

    std::string _text, _retypeFrom, _retypeTo, _shown;
    float _size = 32;
    bool _wrap = false, _shrink = false;
    char _number[40] = {};
};

} // namespace gt::ui
