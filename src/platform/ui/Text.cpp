// Texts: style, alignment in the rectangle, wrapping and shrinking to fit.
#include "platform/ui/Text.hpp"

#include "platform/Graphics.hpp"
#include "platform/ui/Root.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace gt::ui {

namespace {

// "1,234,567"; returns the length written into `out` (which holds at least 32).
int WriteThousands(char* out, long long n) {
    // The digits are collected from the last to the first and reversed at the end. The longest
    // value takes 19 digits, 6 commas, a sign and the terminator, 27 characters in all.
    char digits[32];
    int len = 0;
    // Negating as unsigned also works for the smallest long long, whose positive counterpart does
    // not fit the signed type.
    unsigned long long v =
        n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    do {
        // Each group takes four places with its comma, so commas land at indexes 3, 7, 11 and so
        // on. The loop tests at its end so that 0 still writes one digit.
        if (len > 0 && len % 4 == 3) digits[len++] = ',';
        digits[len++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0);
    int at = 0;
    if (n < 0) out[at++] = '-';
    while (len > 0)
        out[at++] = digits[--len];
    out[at] = '\0';
    return at;
}

// Steps back to the start of a UTF-8 character.
std::size_t CharStart(std::string_view s, std::size_t i) {
    // An index at the end of the string stays as it is, since there is no byte to look at.
    while (i > 0 && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        --i;
    return i;
}

} // namespace

Text::Text(Root& root, std::string name, std::string_view value, theme::TextStyle style)
    : Widget(root, std::move(name)) {
    // Room for every short text the game shows, so changing it allocates nothing.
    _text.reserve(32);
    _retypeFrom.reserve(32);
    _retypeTo.reserve(32);
    _shown.reserve(32);
    // Must exist before SetStyle, which writes through it and calls Fit.
    text.emplace();
    text->text.reserve(48);
    _text.assign(value.data(), value.size());
    SetStyle(style);
}

void Text::SetText(std::string_view value) {
    if (value == _text) return;
    _text.assign(value.data(), value.size());
    Fit();
}

void Text::SetNumber(double value, NumberFormat format) {
    const long long n = std::llround(value);
    if (format == NumberFormat::Thousands)
        WriteThousands(_number, n);
    else
        std::snprintf(_number, sizeof _number, "%lld", n);
    SetText(_number);
}

void Text::SetStyle(theme::TextStyle style) {
    const theme::TypeFace f = theme::Type(style);
    _size = f.size;
    text->bold = f.bold;
    text->outline = f.rim;
    text->outlineColor = f.rimColor;
    text->shadow = f.shadow;
    SetColor(f.color);
    Fit();
}

void Text::SetFontSize(float size) {
    _size = size;
    Fit();
}

void Text::SetBold(bool bold) {
    text->bold = bold;
    Fit();
}

void Text::SetOutline(bool on, Color color) {
    text->outline = on;
    text->outlineColor = {color.r, color.g, color.b, color.a * 0.92f};
}

void Text::SetShadow(float drop) {
    text->shadow = drop;
}

void Text::SetAlign(TextAlign align) {
    text->align = align;
    Fit();
}

void Text::SetWrap(bool wrap) {
    _wrap = wrap;
    Fit();
}

void Text::SetShrinkToFit(bool on) {
    _shrink = on;
    Fit();
}

void Text::PrepareRetype(std::string_view to) {
    _retypeTo.assign(to.data(), to.size());
}

void Text::BeginRetype() {
    // ApplyRetype overwrites the current text at each step, so the old text has to be kept apart
    // before the first one.
    _retypeFrom = _text;
}

void Text::ApplyRetype(float progress) {
    const std::string_view to = _retypeTo, from = _retypeFrom;
    // Progress counts bytes of the new text. From "Play" to "Retry" at 0.5, 2.5 rounds to 3 and
    // "Ret" plus the old "y" shows "Rety".
    const auto n = static_cast<std::size_t>(std::lround(std::clamp(progress, 0.0f, 1.0f) * to.size()));
    // Both cuts are moved back to a character start, so a multi-byte character is not split at the
    // seam.
    const std::size_t k = CharStart(to, std::min(n, to.size()));
    _shown.assign(to.substr(0, k));
    if (k < from.size()) _shown.append(from.substr(CharStart(from, k)));
    SetText(_shown);
}

void Text::OnLayout() {
    Fit();
}

void Text::OnLookChanged() {
    text->color = _color;
}

void Text::OnSortingOrderChanged() {
    text->sortingOrder = SortingOrder();
}

void Text::Fit() {
    const Rect box = LocalRect();
    // The measuring size is a whole pixel count of at least 1, even for a tiny font size.
    const int px = std::max(1, static_cast<int>(std::lround(_size)));
    const bool bold = text->bold;
    // Measured at the reference size; the glyphs on screen scale with the canvas.
    const auto width = [&](std::string_view s) {
        int w = 0, h = 0;
        // A failed measurement gives -1, which is never wider than the box, so it triggers neither
        // wrapping nor shrinking.
        return MeasureText(s, px, bold, &w, &h) ? static_cast<float>(w) : -1.0f;
    };
    std::string& shown = text->text;
    // Each fit starts again from the unbroken text and the requested size, so earlier line breaks
    // and shrinking do not pile up and the text can grow back.
    shown.assign(_text);
    if (_wrap && box.w > 0 && width(_text) > box.w) {
        // Greedy: as many words on a line as fit, the rest on the next lines.
        shown.clear();
        std::size_t lineStart = 0;
        // The bound includes the size itself so that an empty last word, after a trailing space,
        // is handled too; the step past the end then stops the loop.
        for (std::size_t at = 0; at <= _text.size();) {
            std::size_t end = _text.find(' ', at);
            if (end == std::string::npos) end = _text.size();
            const std::size_t mark = shown.size();
            if (mark > lineStart) shown.push_back(' ');
            shown.append(_text, at, end - at);
            // The word is appended first and measured with its line. The first word of a line is
            // exempt, so a single word wider than the box stays whole on its own line.
            if (mark > lineStart && width(std::string_view(shown).substr(lineStart)) > box.w) {
                // The space before the word becomes the break, which moves just that word down.
                // With room for ten equal characters, "one two three" breaks at index 7 and the
                // next line starts at 8.
                shown[mark] = '\n';
                lineStart = mark + 1;
            }
            at = end + 1;
        }
    }
    float size = _size;
    if (_shrink && box.w > 0 && !shown.empty()) {
        // Nothing is cut off: a text too wide for its rectangle gets as small as it must.
        float widest = 0;
        for (std::size_t start = 0; start <= shown.size();) {
            const std::size_t end = std::min(shown.find('\n', start), shown.size());
            widest = std::max(widest, width(std::string_view(shown).substr(start, end - start)));
            start = end + 1;
        }
        // A rim adds to the width but is not part of the measurement, so a seventh of the font
        // size is set aside for it, about 4.6 at size 32.
        const float room = box.w - (text->outline ? _size / 7.0f : 0.0f);
        if (widest > room && room > 0) size = std::max(6.0f, _size * room / widest);
    }
    text->fontSize = size;
    // The offset is the point the text is aligned to: the middle of the box by default, or its
    // left or right edge, at half height.
    float x = box.x + box.w * 0.5f;
    if (text->align == TextAlign::Left) x = box.x;
    if (text->align == TextAlign::Right) x = box.x + box.w;
    text->offset = {x, box.y + box.h * 0.5f};
}

} // namespace gt::ui
