// The life that flies to the life counter when one is bought or granted: a heart
// that pops where the reward was shown, then leaps in an arc to the counter,
// turning four times and shrinking to the counter's icon, where a burst of light
// greets it.
//
// Lifetime: builds its widgets in a layer of the interface; the target picture
// belongs to the lobby, which owns this flight and outlives it.
#pragma once
#include "platform/Math.hpp"

#include <functional>

namespace gt::ui {
class Picture;
class Root;
class Widget;
} // namespace gt::ui

class LifeFlight {
public:
    // Times of the flight, in seconds of interface time.
    static constexpr float PopTime = 0.1f;
    static constexpr float SwellTime = 0.05f;
    static constexpr float FlyTime = 1.5f;
    static constexpr float FxTime = 1.1f;
    static constexpr float Turns = 1440.0f;
    static constexpr float JumpHeight = 180.0f; // reference units over the straight line

    LifeFlight(gt::ui::Root& ui, int layerOrder, const gt::ui::Picture& target);

    // Flies from the centre of `from` to the target; a flight under way starts over.
    void MoveGetRewardItem(const gt::ui::Widget& from);
    // The burst on arrival goes out.
    void DisableFx();

    bool Flying() const;
    gt::ui::Picture& Icon() const { return *_moveRewardImg; }
    gt::ui::Picture& Fx() const { return *_rewardFx_Life; }
    // Flights that reached the counter.
    int Arrivals() const { return _arrivals; }
    // Runs when a flight reaches the counter.
    std::function<void()> onArrive;

private:
    gt::Vector2 InLayer(const gt::ui::Widget& w) const;
    void Arrive();

    gt::ui::Root& _ui;
    gt::ui::Widget* _layer = nullptr;
    const gt::ui::Picture& _target;
    gt::ui::Picture* _moveRewardImg = nullptr;
    gt::ui::Picture* _rewardFx_Life = nullptr;
    int _arrivals = 0;
};
