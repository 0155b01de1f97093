// HUD building blocks.
#include "flow/HudWidgets.hpp"

#include "presentation/atlas/Sprites.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace hud {

// Formats numbers for the HUD, creates its text and sprite nodes, and lays out the gauge. The
// parent owns each created node and callers get a plain pointer to it. The setters skip a null
// node, and the text and alpha setters touch only the components a node has. Gauge keeps its value
// within range and calls Layout after a change to resize the fill.
std::string Thousands(long long n) {
    const bool negative = n < 0;
    // Negated as unsigned, because the smallest long long has no positive counterpart and negating
    // it would overflow.
    unsigned long long v =
        negative ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    char buf[32];
    // Filled from the end, since digits come out lowest first. The longest result, 19 digits, 6
    // commas and a sign, fits in 32.
    int pos = sizeof buf;
    int digits = 0;
    do {
        // For 1234567 the comma goes in after 7, 6 and 5 are written; the zero check prevents one
        // at the very end.
        if (digits > 0 && digits % 3 == 0) buf[--pos] = ',';
        buf[--pos] = static_cast<char>('0' + v % 10);
        v /= 10;
        ++digits;
    } while (v > 0);
    if (negative) buf[--pos] = '-';
    return std::string(buf + pos, buf + sizeof buf);
}

std::string MinutesSeconds(float seconds) {
    // A time span keeps whole milliseconds; minutes and seconds are its components.
    const long long ms = std::llround(static_cast<double>(std::max(seconds, 0.0f)) * 1000.0);
    const long long whole = ms / 1000;
    // Whole hours drop out: 3,725 seconds give "2:05".
    return fmt::format("{}:{:02}", whole / 60 % 60, whole % 60);
}

gt::Node* MakeText(gt::Node* parent, std::string name, gt::Vector2 pos, float fontSize, gt::Color color,
                   int sortingOrder) {
    gt::Node* n = parent->CreateChild(std::move(name));
    n->localPosition = {pos.x, pos.y, 0};
    n->text.emplace();
    n->text->fontSize = fontSize;
    n->text->color = color;
    n->text->sortingOrder = sortingOrder;
    n->text->text.reserve(24);
    return n;
}

gt::Node* MakeSprite(gt::Node* parent, std::string name, const gt::Sprite* sprite, gt::Vector2 pos,
                     gt::Vector2 size, gt::Color color, int sortingOrder) {
    gt::Node* n = parent->CreateChild(std::move(name));
    n->localPosition = {pos.x, pos.y, 0};
    n->sprite.emplace();
    n->sprite->sprite = sprite;
    n->sprite->size = size;
    n->sprite->color = color;
    n->sprite->sortingOrder = sortingOrder;
    return n;
}

void SetText(gt::Node* node, std::string_view text) {
    if (!node || !node->text) return;
    if (node->text->text != text) node->text->text.assign(text.data(), text.size());
}

void SetAlpha(gt::Node* node, float alpha) {
    if (!node) return;
    if (node->sprite) node->sprite->color.a = alpha;
    if (node->text) node->text->color.a = alpha;
}

void SetUniformScale(gt::Node* node, float s) {
    if (node) node->localScale = {s, s, 1};
}

Gauge::Gauge(gt::Node* parent, std::string name, gt::Vector2 pos, gt::Vector2 size, int sortingOrder)
    : _size(size) {
    _root = parent->CreateChild(std::move(name));
    _root->localPosition = {pos.x, pos.y, 0};
    // A dark frame a little larger than the bar, and a bright tinted beam as the fill.
    MakeSprite(_root, "Frame", bridge::UiSprite("panel"), {0, 0}, {size.x + 16, size.y + 16},
               gt::Color{0.55f, 0.6f, 0.8f, 1}, sortingOrder);
    _fill = MakeSprite(_root, "Fill", bridge::ItemSprite("fx_beam"), {0, 0}, size, gt::Color::White(),
                       sortingOrder + 1);
    // The beam's bright core is under half its height; drawn taller, the core fills the bar.
    _fillHeight = size.y * 1.8f;
    Layout();
}

void Gauge::SetMaxValue(float max) {
    // Floored first, because clamp needs an upper bound not below 0. Lowering the maximum from 10
    // to 5 cuts a value of 8 to 5, and raising it again does not bring the 8 back.
    _max = std::max(max, 0.0f);
    _value = std::clamp(_value, 0.0f, _max);
    Layout();
}

void Gauge::SetValue(float v) {
    _value = std::clamp(v, 0.0f, _max);
    Layout();
}

void Gauge::Layout() {
    // A default-constructed gauge has no nodes; its setters still store their values.
    if (!_fill) return;
    // A maximum of 0 shows an empty bar instead of dividing by zero.
    const float frac = _max > 0 ? _value / _max : 0.0f;
    const float w = _size.x * frac;
    _fill->SetActive(w > 0.5f);
    _fill->sprite->size = {w, _fillHeight};
    // The sprite is centred on its position, so it shifts as it grows to hold the left edge: width
    // 200 at a quarter gives w 50 and x -75, with the edge at -100.
    _fill->localPosition.x = -_size.x * 0.5f + w * 0.5f;
}

} // namespace hud
