// Small building blocks of the in-game HUD: text and sprite objects on the
// canvas, a horizontal gauge (a slider with a tinted fill), and the number
// formats the HUD shows.
#pragma once
#include "platform/Math.hpp"
#include "platform/Scene.hpp"

#include <string>
#include <string_view>

namespace hud {

// "1,234,567": a whole number with thousands separators.
std::string Thousands(long long n);
// "m:ss" of a time span in seconds, fractions dropped: 9.7 gives "0:09", 60 gives "1:00".
std::string MinutesSeconds(float seconds);

gt::Node* MakeText(gt::Node* parent, std::string name, gt::Vector2 pos, float fontSize, gt::Color color,
                   int sortingOrder = 10);
gt::Node* MakeSprite(gt::Node* parent, std::string name, const gt::Sprite* sprite, gt::Vector2 pos,
                     gt::Vector2 size, gt::Color color = gt::Color::White(), int sortingOrder = 5);
// Changes a text only when it differs, so the renderer's text cache keeps hitting.
void SetText(gt::Node* node, std::string_view text);
void SetAlpha(gt::Node* node, float alpha);
void SetUniformScale(gt::Node* node, float s);

// A horizontal bar from 0 to a maximum. The value is clamped into that range,
// as a slider does; the fill grows from the left edge.
class Gauge {
public:
    Gauge() = default;
    // Builds the frame and the fill under `parent` (which owns them).
    Gauge(gt::Node* parent, std::string name, gt::Vector2 pos, gt::Vector2 size, int sortingOrder = 5);

    void SetMaxValue(float max);
    float MaxValue() const { return _max; }
    void SetValue(float v);
    float Value() const { return _value; }

    gt::Node* Root() const { return _root; }
    gt::Node* Fill() const { return _fill; } // its sprite colour is the gauge colour

private:
    void Layout();

    gt::Node* _root = nullptr;
    gt::Node* _fill = nullptr;
    gt::Vector2 _size{};
    float _fillHeight = 0;
    float _max = 1;
    float _value = 0;
};

} // namespace hud
